// The components as real apps use them (the test page's /real-apps route and the main page):
// inside a form of the page's own, two Forms on one page, FlipCard's buttons readable in
// both themes, a Marquee the keyboard can pause, and the desktop look of the main page kept
// pixel for pixel. Each check reports through `check(condition, message)`.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { checkFocusVisible } from "./focus.mjs";
import { checkMarqueeTap, checkNavbar, checkSidebars } from "./phone.mjs";
import { comparePngs, usePixels } from "./pixels.mjs";

const REFERENCE = new URL("./reference/desktop-light.png", import.meta.url);

// The main page's full-page light screenshot at 1280 px, as a mouse user sees it, is the
// one taken before keyboard, phone and dark fixes went into the components.
export async function checkDesktopLook(lab, check, png, artifactsDir) {
  const result = await comparePngs(lab, readFileSync(REFERENCE), png);
  if (result.differing === -1) {
    check(false, `desktop look: screenshot ${result.size[2]}x${result.size[3]}, reference ${result.size[0]}x${result.size[1]}`);
  } else if (result.differing > 0) {
    const where = path.join(artifactsDir, "light-differs.png");
    writeFileSync(where, Buffer.from(result.diff, "base64"));
    const { left, top, right, bottom } = result.box;
    check(false, `desktop look: ${result.differing} pixels differ from reference/desktop-light.png, ` +
      `within x ${left}..${right}, y ${top}..${bottom} (in red: ${where}; if only Chromium changed, ` +
      "see tests/browser/README.md)");
  } else {
    check(true, "desktop look");
  }
}

// Neither turning a FlipCard nor pressing ThemeToggle submits the form around them, by
// click or by Enter; the form's own submit button still does. The page counts submits in
// the form's data-submits as they happen, within the press.
export async function checkNoSubmits(page, check) {
  const host = page.getByTestId("host-form");
  const submits = async () => Number((await host.getAttribute("data-submits")) ?? 0);
  const card = page.getByTestId("form-flipcard");
  const presses = [
    ["FlipCard's turn button", card.locator("button").first()],
    ["FlipCard's return button", card.locator("button").last()],
    ["ThemeToggle", host.getByRole("button", { name: "Toggle theme" })],
    ["ThemeToggle", host.getByRole("button", { name: "Toggle theme" })],
  ];
  for (const how of ["click", "Enter"]) {
    for (const [name, button] of presses) {
      const before = await submits();
      if (how === "click") {
        await button.click({ timeout: 5000 });
      } else {
        await button.focus({ timeout: 5000 });
        await page.keyboard.press("Enter");
      }
      const after = await submits();
      check(after === before, `in a form: ${how} on ${name} submitted it (${before} -> ${after} submits)`);
    }
  }
  const before = await submits();
  await host.getByRole("button", { name: "Save the note" }).click();
  check((await submits()) === before + 1, "in a form: the form's own submit button did not submit it");
}

// Two Forms on one page: no id twice, each field labelled once, by its own form's label,
// and a click on a label focuses the field beside it.
export async function checkTwoForms(page, check) {
  const duplicates = await page.evaluate(() => {
    const seen = new Map();
    for (const el of document.querySelectorAll("[id]")) seen.set(el.id, (seen.get(el.id) || 0) + 1);
    return [...seen].filter(([, n]) => n > 1).map(([id, n]) => `"${id}" x${n}`);
  });
  check(duplicates.length === 0, `two Forms: duplicate ids ${duplicates.join(", ")}`);
  for (const testid of ["form-one", "form-two"]) {
    const fields = page.getByTestId(testid).locator("input, textarea");
    const count = await fields.count();
    check(count === 3, `${testid}: ${count} fields, want 3`);
    for (let i = 0; i < count; i += 1) {
      const field = fields.nth(i);
      const name = await field.getAttribute("name");
      const labels = await field.evaluate((el) =>
        [...el.labels].map((label) => ({ text: label.textContent, own: label.form === el.form ||
          label.closest("form") === el.closest("form") })));
      check(labels.length === 1 && labels[0].own,
        `${testid}: field "${name}" has ${labels.length} labels${labels.some((l) => !l.own) ? ", one from the other form" : ""}, want its own one`);
    }
    const labels = page.getByTestId(testid).locator("label");
    for (let i = 0; i < (await labels.count()); i += 1) {
      const label = labels.nth(i);
      await label.click();
      const own = await label.evaluate((el) => {
        const field = document.activeElement;
        return field !== document.body && el.closest("form").contains(field) && [...field.labels].includes(el);
      });
      check(own, `${testid}: a click on the label "${await label.textContent()}" focuses no field of its form`);
    }
  }
}

// FlipCard's buttons on their faces: the glyph >= 4.5:1 on the button, and the button's edge
// >= 3:1 on the face: its border, or where the border is the face's own colour (below
// 1.1:1), its fill. Computed colours, as the theme gives them; every FlipCard on the page.
export async function checkFlipCardContrast(page, check, theme) {
  await usePixels(page);
  const buttons = await page.evaluate(() => {
    const { rgb, backdrop, contrast } = window.quarnPixels;
    return [...document.querySelectorAll('[data-testid*="flipcard"] button')].map((button) => {
      const face = backdrop(button.parentElement);
      const style = getComputedStyle(button);
      const fill = rgb(style.backgroundColor, face);
      const glyph = rgb(getComputedStyle(button.firstElementChild || button).color, fill);
      const border = rgb(style.borderTopColor, face);
      const borderContrast = contrast(border, face);
      const edge = borderContrast >= 1.1 ? borderContrast : contrast(fill, face);
      const card = button.closest("[data-testid]").dataset.testid;
      return { name: `${card} "${button.getAttribute("aria-label")}"`, glyph: contrast(glyph, fill), edge,
        colours: `glyph ${glyph} on ${fill}, border ${border} on face ${face}` };
    });
  });
  check(buttons.length >= 4, `FlipCard contrast (${theme}): only ${buttons.length} buttons`);
  for (const b of buttons) {
    check(b.glyph >= 4.5, `FlipCard (${theme}) ${b.name}: glyph ${b.glyph.toFixed(2)}:1, want >= 4.5 (${b.colours})`);
    check(b.edge >= 3, `FlipCard (${theme}) ${b.name}: edge ${b.edge.toFixed(2)}:1 on the face, want >= 3 (${b.colours})`);
  }
}

// A Marquee pauses from the keyboard until told to run again, wherever focus goes meanwhile,
// while a mouse click on it changes nothing.
export async function checkMarqueePause(page, check, poll) {
  const strip = page.getByTestId("marquee");
  const track = strip.locator(".animate-marquee");
  const state = () => track.evaluate((el) => getComputedStyle(el).animationPlayState);
  await strip.evaluate((el) => el.scrollIntoView({ block: "center" }));
  // Tab from just before the strip.
  await strip.evaluate((el) => {
    const before = document.createElement("div");
    before.id = "marquee-before";
    before.tabIndex = -1;
    el.before(before);
    before.focus({ preventScroll: true });
  });
  await page.keyboard.press("Tab");
  const control = await page.evaluate(() => {
    const el = document.activeElement;
    const box = el.getBoundingClientRect();
    return { inside: Boolean(el.closest('[data-testid="marquee"]')), tag: el.tagName, name: el.textContent.trim(),
      visible: el.checkVisibility({ opacityProperty: true }) && box.width >= 8 && box.height >= 8 };
  });
  await page.evaluate(() => document.getElementById("marquee-before").remove());
  check(control.inside && control.tag === "BUTTON",
    `Marquee: Tab from before the strip reached <${control.tag.toLowerCase()}> "${control.name}", want a button in it that pauses it`);
  if (!(control.inside && control.tag === "BUTTON")) return;
  check(control.visible, `Marquee: its pause button "${control.name}" cannot be seen while focused`);
  check((await state()) === "running", "Marquee: focus on its pause button stopped it before a press");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Tab");
  const paused = await poll(state, (value) => value === "paused");
  check(paused === "paused", `Marquee: Enter on "${control.name}", then Tab away: ${paused}, want paused`);
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Space");
  await page.keyboard.press("Tab");
  const resumed = await poll(state, (value) => value === "running");
  check(resumed === "running", `Marquee: a second press left it ${resumed}, want running`);

  // A mouse user who clicks the strip (away from any link) sees it run on once the pointer
  // has left.
  const box = await strip.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.move(0, 0);
  const afterClick = await poll(state, (value) => value === "running");
  check(afterClick === "running", `Marquee: a mouse click left it ${afterClick}, want running`);
}

// At 1280 px a Sidebar shows as it always did and its menu button does not show.
async function checkSidebarsOnDesktop(page, check) {
  const found = await page.evaluate(() =>
    [...document.querySelectorAll("aside")].map((aside) => ({
      shown: aside.checkVisibility(),
      buttons: [...document.querySelectorAll("button[aria-controls]")]
        .filter((b) => aside.id && b.getAttribute("aria-controls") === aside.id && b.checkVisibility()).length,
    })));
  for (const [i, aside] of found.entries()) {
    check(aside.shown && aside.buttons === 0,
      `Sidebar ${i + 1} at 1280 px: shown ${aside.shown}, with ${aside.buttons} menu buttons showing; want shown, none`);
  }
}

// All of the above, after check.mjs's own checks on `page` (the main test page, light).
// `open(route, viewport)` opens another page; `setTheme` switches the main page's theme.
export async function runRealAppChecks({ page, lab, open, setTheme, check, group, poll }) {
  await group("Marquee pause", () => checkMarqueePause(page, check, poll));
  for (const theme of ["light", "dark"]) {
    await setTheme(theme);
    await group(`FlipCard contrast (${theme})`, () => checkFlipCardContrast(page, check, theme));
    await group(`focus (${theme})`, () => checkFocusVisible(page, lab, check, theme));
  }
  await setTheme("light");

  const apps = await open("real-apps");
  await group("in a form", () => checkNoSubmits(apps, check));
  await group("two Forms", () => checkTwoForms(apps, check));
  await group("Sidebar at 1280 px", () => checkSidebarsOnDesktop(apps, check));
  const toggle = apps.getByRole("button", { name: "Toggle theme" });
  for (const theme of ["light", "dark"]) {
    if (theme === "dark") await toggle.click();
    await apps.waitForFunction((dark) => document.documentElement.classList.contains("dark") === dark,
      theme === "dark", { timeout: 5000 }).catch(() => {});
    await group(`FlipCard contrast (${theme}, real-apps)`, () => checkFlipCardContrast(apps, check, theme));
  }
  await toggle.click();
  await apps.close();

  for (const route of ["", "real-apps"]) {
    const phone = await open(route, { width: 375, height: 740 });
    for (const width of [375, 320]) {
      await phone.setViewportSize({ width, height: 740 });
      const where = `${width} px (/${route})`;
      await group(`Navbar at ${where}`, () => checkNavbar(phone, check, where));
      await group(`Sidebar at ${where}`, () => checkSidebars(phone, check, where, poll));
    }
    if (route === "") await group("Marquee tap", () => checkMarqueeTap(phone, check, poll));
    await phone.close();
  }
}
