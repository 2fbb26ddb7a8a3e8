// Keyboard focus that a person can see, measured from screenshots: every stop of a Tab walk
// through the page is taken focused (by the Tab key, so :focus-visible holds) and unfocused,
// and the pixels around it must change by >= 3:1 over a line >= 2 px thick on every side.
import { focusChange } from "./pixels.mjs";

const MARGIN = 16; // pixels of the page taken around a control
const BAND = 12; // how far outside and inside its edge a focus line is looked for

// Numbers the page's Tab stops in order (data-focus-stop) and returns their descriptions.
async function numberTabStops(page) {
  await page.evaluate(() => {
    const start = document.createElement("div");
    start.id = "focus-walk-start";
    start.tabIndex = -1;
    document.body.prepend(start);
    start.focus();
  });
  const stops = [];
  for (let step = 0; step < 200; step += 1) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate((index) => {
      const el = document.activeElement;
      if (!el || el === document.body || el.dataset.focusStop) return null;
      el.dataset.focusStop = String(index);
      const name = el.getAttribute("aria-label") || el.textContent.trim() || el.getAttribute("placeholder") || "";
      return `<${el.tagName.toLowerCase()}> "${name.slice(0, 40)}"`;
    }, stops.length);
    if (!stop) break;
    stops.push(stop);
  }
  return stops;
}

// Nothing but focus changes between the two pictures: animations stand at their start (so
// a Marquee's items stay where their boxes were measured) and transitions end at once.
const STILL = "*, *::before, *::after { animation: none !important; transition: none !important; }";
const picture = (page, clip) => page.screenshot({ clip, caret: "hide" });

// Each Tab stop of the page, focused by the keyboard and then not, in the current theme.
export async function checkFocusVisible(page, lab, check, theme) {
  await page.evaluate((css) => {
    const style = document.createElement("style");
    style.id = "focus-walk-still";
    style.textContent = css;
    document.head.append(style);
  }, STILL);
  await page.mouse.move(0, 0);
  const stops = await numberTabStops(page);
  check(stops.length >= 20, `focus (${theme}): only ${stops.length} Tab stops`);
  const viewport = page.viewportSize();
  const faint = [];
  for (let i = 0; i < stops.length; i += 1) {
    const stop = page.locator(`[data-focus-stop="${i}"]`);
    const previous = page.locator(i === 0 ? "#focus-walk-start" : `[data-focus-stop="${i - 1}"]`);
    await previous.evaluate((el) => el.focus({ preventScroll: true }));
    await page.keyboard.press("Tab");
    if (!(await stop.evaluate((el) => el === document.activeElement))) {
      faint.push(`${stops[i]}: Tab did not reach it again`);
      continue;
    }
    await stop.evaluate((el) => el.scrollIntoView({ block: "center", inline: "nearest" }));
    const box = await stop.boundingBox();
    const x = Math.max(0, Math.floor(box.x) - MARGIN);
    const y = Math.max(0, Math.floor(box.y) - MARGIN);
    const clip = {
      x, y,
      width: Math.min(viewport.width, Math.ceil(box.x + box.width) + MARGIN) - x,
      height: Math.min(viewport.height, Math.ceil(box.y + box.height) + MARGIN) - y,
    };
    const focused = await picture(page, clip);
    await page.evaluate(() => document.activeElement?.blur());
    const unfocused = await picture(page, clip);
    const { closed, sides, area } = await focusChange(lab, unfocused, focused,
      { x: box.x - x, y: box.y - y, width: box.width, height: box.height }, BAND);
    // A control that shows only while focused, as a skip link does: its showing up is the
    // change, which must cover at least a 2 px line round it (what it covers varies).
    const shownOnFocus = await stop.evaluate((el) => {
      const { width, height } = el.getBoundingClientRect();
      return !el.checkVisibility({ opacityProperty: true }) || width <= 1 || height <= 1;
    });
    const ringArea = 2 * 2 * (box.width + box.height);
    if (shownOnFocus ? area < ringArea : !closed) {
      const weak = Object.entries(sides).map(([side, s]) => `${side} ${s.faint}/${s.lines}`);
      faint.push(shownOnFocus
        ? `${stops[i]} (shown on focus: ${area} pixels change, want >= ${Math.round(ringArea)})`
        : `${stops[i]} (lines across each side without such a line: ${weak.join(", ")})`);
    }
  }
  await page.evaluate(() => {
    document.querySelectorAll("[data-focus-stop]").forEach((el) => delete el.dataset.focusStop);
    document.getElementById("focus-walk-start").remove();
    document.getElementById("focus-walk-still").remove();
  });
  console.log(`focus (${theme}): ${stops.length} Tab stops measured, ${faint.length} faint`);
  for (const stop of faint) {
    check(false, `focus (${theme}): ${stop}: no line >= 2 px thick all round changes by >= 3:1`);
  }
  if (faint.length === 0) check(true, `focus (${theme})`);
}
