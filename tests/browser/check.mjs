// Drives the test page in headless Chromium and checks the components' look and behaviour
// from computed styles, and their accessibility (a11y.mjs beside it); then how they hold up
// in real apps: keyboard focus, dark theme, forms and phones (real-apps.mjs), and the page
// against the README's picture of the components (picture.mjs).
// Usage: node check.mjs <base-url> <artifacts-dir> <picture-dir>
// playwright-core and axe-core must resolve from a node_modules beside or above this file.
// Styles are polled until they hold or a deadline passes, never read after a fixed wait:
// the components animate their colours, borders and shadows with CSS transitions.
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import {
  checkAccessibilityTree, checkAxe, checkFlipCardKeyboard, checkMarqueeFocus, checkReducedMotion,
  checkTabWalk,
} from "./a11y.mjs";
import { checkPicture } from "./picture.mjs";
import { checkDesktopLook, runRealAppChecks } from "./real-apps.mjs";

const [baseUrl, artifactsDir, pictureDir] = process.argv.slice(2);
if (!baseUrl || !artifactsDir || !pictureDir) {
  console.error("usage: node check.mjs <base-url> <artifacts-dir> <picture-dir>");
  process.exit(2);
}
mkdirSync(artifactsDir, { recursive: true });

const failures = [];
let passed = 0;
function check(condition, message) {
  if (condition) {
    passed += 1;
  } else {
    failures.push(message);
    console.error(`FAIL: ${message}`);
  }
}
// Runs one group of checks; an exception fails the group and lets the next one run.
// Each group's time goes to the log: the suite is the test command's longest stage.
async function group(name, body) {
  const started = Date.now();
  try {
    await body();
  } catch (err) {
    check(false, `${name}: ${err && err.message ? err.message.split("\n")[0] : err}`);
  }
  console.log(`time: ${name} ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

const BLACK = "rgb(0, 0, 0)";
const WHITE = "rgb(255, 255, 255)";
const NEAR_WHITE = "rgb(250, 250, 250)"; // --foreground and --border in the dark theme
const PURPLE = "rgb(168, 85, 247)"; // #A855F7
const TRANSPARENT = "rgba(0, 0, 0, 0)";

// Splits a computed box-shadow list ("rgb(0, 0, 0) 4px 4px 0px 0px, ...") into its shadows,
// dropping the fully transparent zero-size ones that Tailwind composes in.
function parseShadows(boxShadow) {
  if (!boxShadow || boxShadow === "none") return [];
  const parts = [];
  let depth = 0;
  let current = "";
  for (const ch of boxShadow) {
    if (ch === "(") depth += 1;
    if (ch === ")") depth -= 1;
    if (ch === "," && depth === 0) {
      parts.push(current.trim());
      current = "";
    } else {
      current += ch;
    }
  }
  parts.push(current.trim());
  return parts
    .map((part) => {
      const color = (part.match(/rgba?\([^)]*\)/) || [""])[0];
      const lengths = part
        .replace(color, "")
        .trim()
        .split(/\s+/)
        .filter((token) => token.endsWith("px"))
        .map(parseFloat);
      const [x = 0, y = 0, blur = 0, spread = 0] = lengths;
      return { color, x, y, blur, spread, inset: part.includes("inset") };
    })
    .filter((s) => !(s.color === TRANSPARENT || (s.x === 0 && s.y === 0 && s.blur === 0 && s.spread === 0)));
}

async function styleOf(locator) {
  return locator.evaluate((el) => {
    const cs = getComputedStyle(el);
    const pick = (names) => Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n)]));
    return pick([
      "border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
      "border-top-style", "border-top-color", "border-right-color", "border-bottom-color",
      "border-left-color", "box-shadow", "background-color", "color",
    ]);
  });
}

const px = (value) => parseFloat(value);
const sides = ["top", "right", "bottom", "left"];
const POLL_MS = 50;
const DEADLINE_MS = 5000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Reads `read()` until `done(value)` holds or the deadline passes; returns the last value.
async function poll(read, done, deadlineMs = DEADLINE_MS) {
  const deadline = Date.now() + deadlineMs;
  let value = await read();
  while (!done(value) && Date.now() < deadline) {
    await sleep(POLL_MS);
    value = await read();
  }
  return value;
}

// Thick border on every side and a hard shadow (offset, no blur) in the expected colour:
// what is wrong with style `s`, as messages.
function boxLookProblems(name, s, { shadow, borderColor, shadowColor }) {
  const problems = [];
  const expect = (condition, message) => condition || problems.push(message);
  for (const side of sides) {
    expect(px(s[`border-${side}-width`]) >= 2, `${name}: ${side} border ${s[`border-${side}-width`]}, want >= 2px`);
  }
  expect(s["border-top-style"] === "solid", `${name}: border style ${s["border-top-style"]}, want solid`);
  if (borderColor) {
    expect(s["border-top-color"] === borderColor, `${name}: border colour ${s["border-top-color"]}, want ${borderColor}`);
  }
  const shadows = parseShadows(s["box-shadow"]);
  expect(shadows.every((sh) => sh.blur === 0), `${name}: blurred shadow in "${s["box-shadow"]}"`);
  if (shadow) {
    const hard = shadows.filter((sh) => (sh.x > 0 || sh.y > 0) && sh.blur === 0 && !sh.inset);
    expect(hard.length > 0, `${name}: no hard offset shadow in "${s["box-shadow"]}"`);
    if (shadowColor && hard.length > 0) {
      expect(hard[0].color === shadowColor, `${name}: shadow colour ${hard[0].color}, want ${shadowColor}`);
    }
  }
  return problems;
}

// Checks the look once any transition towards it has had time to end.
async function checkBoxLook(name, locator, expected) {
  const s = await poll(() => styleOf(locator), (style) => boxLookProblems(name, style, expected).length === 0);
  const problems = boxLookProblems(name, s, expected);
  for (const problem of problems) check(false, problem);
  if (problems.length === 0) check(true, `${name} look`);
  return s;
}

const userDataDir = mkdtempSync(path.join(tmpdir(), "quarn-chromium-"));
let context;
try {
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: process.env.QUARN_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
    colorScheme: "light",
    viewport: { width: 1280, height: 900 },
  });
  const consoleErrors = [];
  const blocked = [];
  // Every page of the run: its console errors collected, its requests kept on loopback.
  const watch = async (page) => {
    page.on("console", (msg) => {
      if (msg.type() === "error") consoleErrors.push(msg.text());
    });
    page.on("pageerror", (err) => consoleErrors.push(String(err)));
    await page.route("**/*", (route) => {
      const host = new URL(route.request().url()).hostname;
      if (host === "127.0.0.1") return route.continue();
      blocked.push(route.request().url());
      return route.abort();
    });
  };
  // A further page at `route` under the base URL, hydrated.
  const open = async (route, viewport) => {
    const other = await context.newPage();
    await watch(other);
    if (viewport) await other.setViewportSize(viewport);
    await other.goto(new URL(route, baseUrl).href, { waitUntil: "load" });
    await other.locator('body[data-hydrated="true"]').waitFor({ state: "attached", timeout: 30000 });
    return other;
  };

  const page = context.pages()[0] || (await context.newPage());
  await watch(page);
  await page.goto(baseUrl, { waitUntil: "load" });
  await page.locator('body[data-hydrated="true"]').waitFor({ state: "attached", timeout: 30000 });
  // A blank page where screenshots are decoded and compared (pixels.mjs).
  const lab = await context.newPage();
  await page.bringToFront();

  const html = page.locator("html");
  const body = page.locator("body");
  const hasDark = () => html.evaluate((el) => el.classList.contains("dark"));
  const bodyBackground = () => body.evaluate((el) => getComputedStyle(el).backgroundColor);
  const settledBackground = (want) => poll(bodyBackground, (color) => color === want);

  // Light theme (system preference light, nothing stored yet).
  check(!(await hasDark()), "html carries 'dark' before any toggle in a light system theme");
  const lightBackground = await settledBackground(WHITE);
  check(lightBackground === WHITE, `light page background ${lightBackground}, want ${WHITE}`);

  const badge = await checkBoxLook("Badge", page.getByTestId("badge"), { borderColor: BLACK });
  check(badge["background-color"] === PURPLE, `Badge fill ${badge["background-color"]}, want ${PURPLE}`);
  const button = await checkBoxLook("Button", page.getByTestId("button"), {
    shadow: true, borderColor: BLACK, shadowColor: BLACK,
  });
  check(button["background-color"] === PURPLE, `Button fill ${button["background-color"]}, want ${PURPLE}`);
  await checkBoxLook("Card", page.getByTestId("card"), { shadow: true, borderColor: BLACK, shadowColor: BLACK });
  const input = await checkBoxLook("Input", page.getByTestId("input"), {
    shadow: true, borderColor: BLACK, shadowColor: BLACK,
  });
  check(px(input["border-top-width"]) >= 4, `Input border ${input["border-top-width"]}, want the thick 4px`);
  await checkBoxLook("TabsList", page.getByTestId("tabs-list"), { shadow: true, borderColor: BLACK });
  await checkBoxLook("active tab", page.getByTestId("tabs-list").locator('[data-state="active"]'), {
    borderColor: BLACK,
  });

  // Navbar keeps only its bottom border, Sidebar only its right one.
  const navbar = await styleOf(page.locator("header"));
  const sidebar = await styleOf(page.locator("aside"));
  for (const side of sides) {
    const navWidth = px(navbar[`border-${side}-width`]);
    check(side === "bottom" ? navWidth >= 2 : navWidth === 0, `Navbar ${side} border ${navWidth}px`);
    const sideWidth = px(sidebar[`border-${side}-width`]);
    check(side === "right" ? sideWidth >= 2 : sideWidth === 0, `Sidebar ${side} border ${sideWidth}px`);
  }

  // Spinner: a ring whose top side alone is transparent.
  const spinner = await styleOf(page.getByTestId("spinner").locator("div"));
  check(spinner["border-top-color"] === TRANSPARENT, `Spinner top border ${spinner["border-top-color"]}, want transparent`);
  for (const side of ["right", "bottom", "left"]) {
    const color = spinner[`border-${side}-color`];
    check(color === BLACK, `Spinner ${side} border ${color}, want the foreground ${BLACK}`);
    check(px(spinner[`border-${side}-width`]) >= 4, `Spinner ${side} border width ${spinner[`border-${side}-width`]}`);
  }

  const lightPng = await page.screenshot({ path: path.join(artifactsDir, "light.png"), fullPage: true, animations: "disabled" });
  await group("desktop look", () => checkDesktopLook(lab, check, lightPng, artifactsDir));
  await group("picture (light)", () => checkPicture(page, check, "light", pictureDir, artifactsDir));
  await group("axe (light)", () => checkAxe(page, check, "light"));

  // Theme toggle: one press gives dark, the next one light again.
  const toggle = page.getByRole("button", { name: "Toggle theme" });
  const sun = toggle.locator("svg").nth(0);
  const moon = toggle.locator("svg").nth(1);
  const iconWidths = async () => [
    (await sun.boundingBox())?.width ?? 0,
    (await moon.boundingBox())?.width ?? 0,
  ];
  const waitForIcons = (sunShown) =>
    poll(iconWidths, ([sunWidth, moonWidth]) =>
      sunShown ? sunWidth > 10 && moonWidth < 1 : sunWidth < 1 && moonWidth > 10);

  let [sunWidth, moonWidth] = await waitForIcons(true);
  check(sunWidth > 10 && moonWidth < 1, `light theme icons: sun ${sunWidth}px, moon ${moonWidth}px; want sun only`);

  await toggle.click();
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"), null, { timeout: 5000 })
    .catch(() => {});
  check(await hasDark(), "first toggle press did not put 'dark' on <html>");
  const darkBackground = await settledBackground(BLACK);
  check(darkBackground === BLACK, `dark page background ${darkBackground}, want ${BLACK}`);
  [sunWidth, moonWidth] = await waitForIcons(false);
  check(sunWidth < 1 && moonWidth > 10, `dark theme icons: sun ${sunWidth}px, moon ${moonWidth}px; want moon only`);

  // The shared border and shadow follow the theme's border colour.
  await checkBoxLook("Card (dark)", page.getByTestId("card"), {
    shadow: true, borderColor: NEAR_WHITE, shadowColor: NEAR_WHITE,
  });
  await checkBoxLook("Button (dark)", page.getByTestId("button"), {
    shadow: true, borderColor: NEAR_WHITE, shadowColor: NEAR_WHITE,
  });
  const heading = await poll(
    () => page.locator("form h2").evaluate((el) => getComputedStyle(el).color),
    (color) => color === NEAR_WHITE,
  );
  check(heading === NEAR_WHITE, `dark Form heading colour ${heading}, want ${NEAR_WHITE}`);
  await page.mouse.move(0, 0);
  // Transitions finished and infinite animations at their start: the same picture each run.
  await page.screenshot({ path: path.join(artifactsDir, "dark.png"), fullPage: true, animations: "disabled" });
  await group("picture (dark)", () => checkPicture(page, check, "dark", pictureDir, artifactsDir));
  await group("axe (dark)", () => checkAxe(page, check, "dark"));

  await toggle.click();
  await page.waitForFunction(() => !document.documentElement.classList.contains("dark"), null, { timeout: 5000 })
    .catch(() => {});
  check(!(await hasDark()), "second toggle press left 'dark' on <html>");
  const backAgain = await settledBackground(WHITE);
  check(backAgain === WHITE, `page background after second press ${backAgain}`);
  [sunWidth, moonWidth] = await waitForIcons(true);
  check(sunWidth > 10 && moonWidth < 1, `icons after second press: sun ${sunWidth}px, moon ${moonWidth}px`);

  // Form: onSubmit receives exactly the three fields.
  const entered = { name: "Ada Lovelace", email: "ada@example.com", message: "Hello from the engine" };
  for (const [key, value] of Object.entries(entered)) await page.locator(`form [name="${key}"]`).fill(value);
  await page.getByRole("button", { name: "EXECUTE SUBMISSION" }).click();
  const submittedBox = page.getByTestId("submitted");
  await page.waitForFunction((el) => el.textContent.length > 0, await submittedBox.elementHandle(), { timeout: 5000 })
    .catch(() => {});
  const submittedText = await submittedBox.textContent();
  let submitted = null;
  try {
    submitted = JSON.parse(submittedText);
  } catch {
    check(false, `Form: onSubmit was not called (recorded "${submittedText}")`);
  }
  if (submitted) {
    check(
      JSON.stringify(Object.keys(submitted).sort()) === JSON.stringify(["email", "message", "name"]),
      `Form: submitted keys ${Object.keys(submitted)}`,
    );
    for (const [key, value] of Object.entries(entered)) {
      check(submitted[key] === value, `Form: ${key} submitted as ${JSON.stringify(submitted[key])}`);
    }
  }

  // FlipCard: turns to the code and back.
  const flipcard = page.getByTestId("flipcard");
  const turningLayer = flipcard.locator(":scope > div > div");
  const rotation = () => turningLayer.evaluate((el) => new DOMMatrix(getComputedStyle(el).transform).m11);
  const waitForRotation = (m11) => poll(rotation, (value) => Math.abs(value - m11) <= 0.01);
  check(Math.abs((await rotation()) - 1) < 0.01, "FlipCard does not start on its front");
  await group("FlipCard by mouse", async () => {
    // The glyphs stay what a sighted user sees; the names are what a screen reader says.
    const turn = flipcard.getByRole("button", { name: "Show code" });
    const glyph = await turn.textContent({ timeout: 5000 });
    check(glyph === "</>", `FlipCard turn button shows "${glyph}", want "</>"`);
    await turn.click({ timeout: 5000 });
    check(Math.abs((await waitForRotation(-1)) + 1) < 0.01, "FlipCard did not turn over");
    check(await flipcard.locator("code").isVisible(), "FlipCard back does not show the code");
    await flipcard.getByRole("button", { name: "Back" }).click({ timeout: 5000 });
    check(Math.abs((await waitForRotation(1)) - 1) < 0.01, "FlipCard did not turn back");
  });
  await group("FlipCard by keyboard", () => checkFlipCardKeyboard(page, check, flipcard, waitForRotation));

  // Tabs: the second trigger switches the panel.
  const tabsList = page.getByTestId("tabs-list");
  check(await page.getByText("First panel").isVisible(), "first tab panel not shown initially");
  await tabsList.getByRole("tab", { name: "Second" }).click();
  await page.getByText("Second panel").waitFor({ state: "visible", timeout: 5000 }).catch(() => {});
  check(await page.getByText("Second panel").isVisible(), "second tab panel not shown after its click");
  check(!(await page.getByText("First panel").isVisible()), "first tab panel still shown after switching");
  const active = await tabsList.locator('[data-state="active"]').textContent();
  check(active === "Second", `active tab is "${active}", want "Second"`);
  await checkBoxLook("active tab after switch", tabsList.locator('[data-state="active"]'), {});

  // Marquee: the track runs for `speed` seconds a cycle and pauses while hovered.
  const track = page.getByTestId("marquee").locator(".animate-marquee");
  const animation = () =>
    track.evaluate((el) => {
      const cs = getComputedStyle(el);
      return { state: cs.animationPlayState, duration: cs.animationDuration, name: cs.animationName };
    });
  let marquee = await animation();
  check(marquee.name === "marquee" && marquee.duration === "10s" && marquee.state === "running",
    `Marquee animation ${JSON.stringify(marquee)}, want marquee over 10s, running`);
  // The track keeps moving, so point at the strip's left quarter, which the track covers
  // at every point of its cycle.
  // In the middle of the window: at its top edge the layout's sticky header would take the
  // pointer.
  await page.getByTestId("marquee").evaluate((el) => el.scrollIntoView({ block: "center" }));
  const strip = await page.getByTestId("marquee").boundingBox();
  await page.mouse.move(strip.x + strip.width / 4, strip.y + strip.height / 2);
  marquee = await poll(animation, (value) => value.state === "paused");
  check(marquee.state === "paused", `hovered Marquee is ${marquee.state}, want paused`);
  await page.mouse.move(0, 0);

  // Refs on Card, Input and Button reach their elements; the button's handler focuses the input.
  const refs = await body.evaluate((el) => el.dataset.refs);
  check(refs === "DIV,BUTTON,INPUT", `refs reach ${refs}, want DIV,BUTTON,INPUT`);
  await page.getByRole("button", { name: "Focus the field" }).click();
  const focusedField = await page.evaluate(() => document.activeElement?.dataset.testid);
  check(focusedField === "ref-input", `the ref's focus() put focus on ${focusedField}, want ref-input`);

  await group("accessibility tree", () => checkAccessibilityTree(page, check));
  await group("Tab walk", () => checkTabWalk(page, check));
  await group("Marquee focus", () => checkMarqueeFocus(page, check, poll));
  await group("reduced motion", () => checkReducedMotion(page, check, poll));

  // Keyboard, dark theme, forms and phones (real-apps.mjs); the theme ends light.
  const setTheme = async (theme) => {
    if ((await hasDark()) !== (theme === "dark")) await toggle.click();
    await settledBackground(theme === "dark" ? BLACK : WHITE);
  };
  await runRealAppChecks({ page, lab, open, setTheme, check, group, poll });

  check(consoleErrors.length === 0, `console errors: ${consoleErrors.join(" | ")}`);
  if (blocked.length > 0) console.log(`blocked requests off loopback: ${blocked.join(", ")}`);
} catch (err) {
  failures.push(`unexpected error: ${err && err.stack ? err.stack : err}`);
  console.error(err);
} finally {
  if (context) await context.close().catch(() => {});
  rmSync(userDataDir, { recursive: true, force: true });
}

console.log(`screenshots in ${artifactsDir}`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
