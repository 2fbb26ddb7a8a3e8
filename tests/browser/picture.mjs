// The picture of the components in README.md: the test page as Chromium renders it, light and
// dark, kept as docs/images/components-<theme>.png. check.mjs calls checkPicture once in
// each theme; it fails when the page no longer matches the kept picture, and with
// QUARN_UPDATE_PICTURES=1 in the environment it writes the picture instead.
//
// "Matches": the same size, and in each part of the page (the navbar, the sidebar, every
// section of <main>, the page as a whole) at most MAX_CHANGED of the pixels changed by more
// than NOISE in a colour channel. On one machine two renders are identical, in either fixture;
// the slack is for edges that another Chromium build anti-aliases a little differently. A
// changed template shows in the part it sits in: even the badges' 2 px corner radius dropped
// changed 0.3 % of their row, a colour, border, shadow or word far more.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

const NOISE = 48; // of 255
const MAX_CHANGED = 0.002;

const pictureName = (theme) => `components-${theme}.png`;

// The page at rest: scrolled to the top, no hover or focus, fonts loaded, transitions ended
// and endless animations at their start (animations: "disabled").
async function restingShot(page) {
  await page.mouse.move(0, 0);
  await page.evaluate(async () => {
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    window.scrollTo(0, 0);
    await document.fonts.ready;
  });
  return page.screenshot({ fullPage: true, animations: "disabled", caret: "hide" });
}

// The parts compared one by one besides the whole page, as boxes in page pixels.
async function pageParts(page) {
  return page.evaluate(() => {
    const box = (name, el) => {
      const r = el.getBoundingClientRect();
      return { name, x: Math.round(r.left + window.scrollX), y: Math.round(r.top + window.scrollY),
        width: Math.round(r.width), height: Math.round(r.height) };
    };
    const parts = [];
    const header = document.querySelector("header");
    const aside = document.querySelector("aside");
    if (header) parts.push(box("navbar", header));
    if (aside) parts.push(box("sidebar", aside));
    document.querySelectorAll("main > section").forEach((section, i) => {
      const id = section.dataset.testid || section.querySelector("[data-testid]")?.dataset.testid;
      parts.push(box(`section ${i + 1}${id ? ` (${id})` : ""}`, section));
    });
    return parts;
  });
}

// Decodes both PNGs in a blank page of the same browser and counts, per part, the pixels that
// changed by more than `noise`. Also returns a PNG of the changes (red) over the kept picture.
async function comparePngs(context, kept, actual, parts) {
  const blank = await context.newPage();
  try {
    return await blank.evaluate(async ({ kept, actual, parts, noise }) => {
      const decode = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
          { colorSpaceConversion: "none", premultiplyAlpha: "none" });
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context2d = canvas.getContext("2d");
        context2d.drawImage(bitmap, 0, 0);
        return { width: bitmap.width, height: bitmap.height,
          data: context2d.getImageData(0, 0, bitmap.width, bitmap.height).data };
      };
      const [a, b] = await Promise.all([decode(kept), decode(actual)]);
      if (a.width !== b.width || a.height !== b.height) {
        return { size: [a.width, a.height, b.width, b.height] };
      }
      const changed = new Uint8Array(a.width * a.height);
      for (let i = 0; i < changed.length; i += 1) {
        const o = i * 4;
        const delta = Math.max(Math.abs(a.data[o] - b.data[o]), Math.abs(a.data[o + 1] - b.data[o + 1]),
          Math.abs(a.data[o + 2] - b.data[o + 2]));
        changed[i] = delta > noise ? 1 : 0;
      }
      const whole = { name: "the page", x: 0, y: 0, width: a.width, height: a.height };
      const counts = [whole, ...parts].map((part) => {
        const x0 = Math.max(0, part.x);
        const y0 = Math.max(0, part.y);
        const x1 = Math.min(a.width, part.x + part.width);
        const y1 = Math.min(a.height, part.y + part.height);
        let count = 0;
        for (let y = y0; y < y1; y += 1) {
          for (let x = x0; x < x1; x += 1) count += changed[y * a.width + x];
        }
        return { ...part, changed: count, pixels: Math.max(0, x1 - x0) * Math.max(0, y1 - y0) };
      });
      const canvas = new OffscreenCanvas(a.width, a.height);
      const context2d = canvas.getContext("2d");
      const image = context2d.createImageData(a.width, a.height);
      for (let i = 0; i < changed.length; i += 1) {
        const o = i * 4;
        const faded = 0.3 * b.data[o] + 0.59 * b.data[o + 1] + 0.11 * b.data[o + 2];
        image.data.set(changed[i] ? [255, 0, 0, 255] : [faded, faded, faded, 96], o);
      }
      context2d.putImageData(image, 0, 0);
      const blob = await canvas.convertToBlob({ type: "image/png" });
      const diff = new Uint8Array(await blob.arrayBuffer());
      let binary = "";
      for (let i = 0; i < diff.length; i += 0x8000) {
        binary += String.fromCharCode(...diff.subarray(i, i + 0x8000));
      }
      return { counts, diff: btoa(binary) };
    }, { kept: kept.toString("base64"), actual: actual.toString("base64"), parts, noise: NOISE });
  } finally {
    await blank.close();
  }
}

// Compares the page in `theme` with the kept picture in `pictureDir`, or writes it there when
// QUARN_UPDATE_PICTURES is 1. What Chromium rendered goes to `artifactsDir` either way, and on
// a mismatch the changed pixels in red beside it.
export async function checkPicture(page, check, theme, pictureDir, artifactsDir) {
  const actual = await restingShot(page);
  const name = pictureName(theme);
  writeFileSync(path.join(artifactsDir, name), actual);
  const keptPath = path.join(pictureDir, name);
  if (process.env.QUARN_UPDATE_PICTURES === "1") {
    writeFileSync(keptPath, actual);
    console.log(`picture (${theme}): wrote ${keptPath}`);
    check(true, `picture (${theme}) written`);
    return;
  }
  const parts = await pageParts(page);
  const result = await comparePngs(page.context(), readFileSync(keptPath), actual, parts);
  // The blank page came to the front: the page goes back there, or Chromium draws it as a
  // background tab, a frame a second or so, and every later screenshot and transition waits.
  await page.bringToFront();
  const hint = "if the change is meant, regenerate the pictures (tests/browser/README.md)";
  if (result.size) {
    const [keptWidth, keptHeight, width, height] = result.size;
    check(false, `picture (${theme}): the page is ${width}x${height} px, ${keptPath} ` +
      `${keptWidth}x${keptHeight}; ${hint}`);
    return;
  }
  const share = (part) => part.changed / Math.max(1, part.pixels);
  const differing = result.counts.filter((part) => share(part) > MAX_CHANGED);
  const most = result.counts.reduce((a, b) => (share(b) > share(a) ? b : a));
  console.log(`picture (${theme}): most changed: ${most.name}, ${most.changed} of ${most.pixels} pixels`);
  if (differing.length > 0) {
    const diffPath = path.join(artifactsDir, `components-${theme}-changes.png`);
    writeFileSync(diffPath, Buffer.from(result.diff, "base64"));
    const named = differing.map((part) => `${part.name} ${(100 * share(part)).toFixed(2)} %`).join(", ");
    check(false, `picture (${theme}): the page differs from ${keptPath} in ${named} of the ` +
      `pixels (changes in red: ${diffPath}); ${hint}`);
    return;
  }
  check(true, `picture (${theme})`);
}
