// Pixels and colours as a person sees them, measured inside Chromium: screenshots compared
// pixel for pixel, the change that keyboard focus makes around a control (WCAG 2.4.13's
// measure: >= 3:1 between the same pixels unfocused and focused, a line >= 2 px thick all
// round) and the contrast of computed colours. PNGs are decoded by the browser's own canvas,
// so the suite needs no image package.

// Installed into a page as window.quarnPixels; plain browser code, run there only.
function install() {
  const linear = (v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = (r, g, b) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  const ratio = (l1, l2) => (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);

  async function decode(base64) {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }), {
      colorSpaceConversion: "none",
      premultiplyAlpha: "none",
    });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  }

  // Any CSS colour (oklch, rgba, named) as opaque sRGB bytes, laid over `under` (bytes).
  function rgb(color, under = [255, 255, 255]) {
    const context = new OffscreenCanvas(1, 1).getContext("2d", { willReadFrequently: true });
    context.fillStyle = `rgb(${under.join(",")})`;
    context.fillRect(0, 0, 1, 1);
    context.fillStyle = color;
    context.fillRect(0, 0, 1, 1);
    return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
  }

  // The colour behind `el`: its own background and its ancestors', laid over each other from
  // the first opaque one (the canvas is white).
  function backdrop(el) {
    const layers = [];
    for (let node = el; node; node = node.parentElement) {
      const color = getComputedStyle(node).backgroundColor;
      layers.push(color);
      if (rgb(color, [0, 0, 0]).join() === rgb(color, [255, 255, 255]).join()) break;
    }
    return layers.reverse().reduce((under, color) => rgb(color, under), [255, 255, 255]);
  }

  const contrast = (a, b) => ratio(luminance(...a), luminance(...b));

  // Pixel for pixel: the number of differing pixels, their bounding box and a picture of
  // them (red on a faded copy of `a`) as PNG base64.
  async function compare(aBase64, bBase64) {
    const [a, b] = [await decode(aBase64), await decode(bBase64)];
    if (a.width !== b.width || a.height !== b.height) {
      return { size: [a.width, a.height, b.width, b.height], differing: -1 };
    }
    const canvas = new OffscreenCanvas(a.width, a.height);
    const context = canvas.getContext("2d");
    const diff = context.createImageData(a.width, a.height);
    let differing = 0;
    const box = { left: a.width, top: a.height, right: -1, bottom: -1 };
    for (let i = 0; i < a.data.length; i += 4) {
      const same = a.data[i] === b.data[i] && a.data[i + 1] === b.data[i + 1] &&
        a.data[i + 2] === b.data[i + 2] && a.data[i + 3] === b.data[i + 3];
      const x = (i / 4) % a.width;
      const y = Math.floor(i / 4 / a.width);
      if (!same) {
        differing += 1;
        box.left = Math.min(box.left, x);
        box.top = Math.min(box.top, y);
        box.right = Math.max(box.right, x);
        box.bottom = Math.max(box.bottom, y);
      }
      diff.data.set(same ? a.data.slice(i, i + 3).map((v) => 192 + v / 4) : [255, 0, 0], i);
      diff.data[i + 3] = 255;
    }
    if (differing === 0) return { size: [a.width, a.height], differing };
    context.putImageData(diff, 0, 0);
    const blob = await canvas.convertToBlob({ type: "image/png" });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return { size: [a.width, a.height], differing, box, diff: btoa(binary) };
  }

  // Focus seen around `box` (the control, in the pictures' pixels): whether the pixels that
  // changed by >= 3:1 hold a line >= 2 px thick all round it (kept where a 2x2 block changed,
  // that line must shut the control's centre off from the picture's edge, as a ring does),
  // and, to tell where one is missing, for each side how many lines across it, from `band`
  // pixels outside the edge to `band` pixels (at most half the control) inside, lack a run
  // of >= 2 changed pixels; and how many pixels changed around and on it (`area`).
  async function focusChange(beforeBase64, afterBase64, box, band) {
    const [a, b] = [await decode(beforeBase64), await decode(afterBase64)];
    const { width, height } = a;
    const changed = new Uint8Array(width * height);
    for (let p = 0; p < width * height; p += 1) {
      const i = p * 4;
      const la = luminance(a.data[i], a.data[i + 1], a.data[i + 2]);
      const lb = luminance(b.data[i], b.data[i + 1], b.data[i + 2]);
      changed[p] = ratio(la, lb) >= 3 ? 1 : 0;
    }
    const at = (x, y) => (x >= 0 && y >= 0 && x < width && y < height ? changed[y * width + x] : 0);

    const thick = (x, y) => at(x, y) && at(x + 1, y) && at(x, y + 1) && at(x + 1, y + 1);
    const reached = new Uint8Array(width * height);
    const queue = [];
    const visit = (x, y) => {
      if (x < 0 || y < 0 || x >= width || y >= height || reached[y * width + x] || thick(x, y)) return;
      reached[y * width + x] = 1;
      queue.push(x, y);
    };
    for (let x = 0; x < width; x += 1) {
      visit(x, 0);
      visit(x, height - 1);
    }
    for (let y = 0; y < height; y += 1) {
      visit(0, y);
      visit(width - 1, y);
    }
    // Four neighbours: a line that runs diagonally, as round corners do, still shuts it off.
    for (let k = 0; k < queue.length; k += 2) {
      const [x, y] = [queue[k], queue[k + 1]];
      visit(x + 1, y);
      visit(x - 1, y);
      visit(x, y + 1);
      visit(x, y - 1);
    }
    const [cx, cy] = [Math.floor(box.x + box.width / 2), Math.floor(box.y + box.height / 2)];
    const closed = !reached[cy * width + cx];

    const longestRun = (points) => {
      let best = 0;
      let run = 0;
      for (const [x, y] of points) {
        run = at(x, y) ? run + 1 : 0;
        best = Math.max(best, run);
      }
      return best;
    };
    const span = (from, to) => Array.from({ length: Math.max(0, to - from) }, (_, k) => from + k);
    const [x0, y0] = [Math.round(box.x), Math.round(box.y)];
    const [x1, y1] = [Math.round(box.x + box.width), Math.round(box.y + box.height)];
    const inX = Math.min(band, Math.floor((x1 - x0) / 2));
    const inY = Math.min(band, Math.floor((y1 - y0) / 2));
    const lines = {
      top: span(x0, x1).map((x) => span(y0 - band, y0 + inY).map((y) => [x, y])),
      bottom: span(x0, x1).map((x) => span(y1 - inY, y1 + band).map((y) => [x, y])),
      left: span(y0, y1).map((y) => span(x0 - band, x0 + inX).map((x) => [x, y])),
      right: span(y0, y1).map((y) => span(x1 - inX, x1 + band).map((x) => [x, y])),
    };
    const sides = {};
    for (const [side, list] of Object.entries(lines)) {
      sides[side] = { lines: list.length, faint: list.filter((line) => longestRun(line) < 2).length };
    }
    let area = 0;
    for (const y of span(y0 - band, y1 + band)) {
      for (const x of span(x0 - band, x1 + band)) area += at(x, y);
    }
    return { closed, sides, area };
  }

  window.quarnPixels = { rgb, backdrop, contrast, compare, focusChange };
}

// Makes window.quarnPixels available in `page` (idempotent).
export async function usePixels(page) {
  if (!(await page.evaluate(() => "quarnPixels" in window))) await page.evaluate(`(${install})()`);
}

const base64 = (png) => Buffer.from(png).toString("base64");

// Compares two PNGs (Buffers) in `lab`; see compare() above.
export async function comparePngs(lab, a, b) {
  await usePixels(lab);
  return lab.evaluate(([x, y]) => window.quarnPixels.compare(x, y), [base64(a), base64(b)]);
}

// The focus change around `box` between two PNGs (Buffers) in `lab`; see focusChange() above.
export async function focusChange(lab, before, after, box, band) {
  await usePixels(lab);
  return lab.evaluate(
    ([b, a, rect, n]) => window.quarnPixels.focusChange(b, a, rect, n),
    [base64(before), base64(after), box, band],
  );
}
