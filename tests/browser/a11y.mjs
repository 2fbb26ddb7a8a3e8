// Accessibility checks on the test page for check.mjs: axe-core's WCAG 2.2 A/AA rules, the
// accessibility tree Chromium builds, a Tab walk through the page and reduced motion.
// Each check reports through `check(condition, message)` and lets the next one run.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const AXE_SOURCE = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const WCAG_22_A_AA = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"];

// Every WCAG 2.2 A/AA rule must pass, colour contrast aside: the palette's few pairs below
// 4.5:1 are the library's look (docs/accessibility.md lists them), so they are logged, not failed.
export async function checkAxe(page, check, theme) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const results = await page.evaluate(
    (tags) => window.axe.run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] }),
    WCAG_22_A_AA,
  );
  const others = results.violations.filter((v) => v.id !== "color-contrast");
  for (const v of others) {
    const targets = v.nodes.map((node) => node.target.join(" ")).join(", ");
    check(false, `axe (${theme}): ${v.id} (${v.help}) on ${targets}`);
  }
  check(results.passes.length >= 10, `axe (${theme}): only ${results.passes.length} rules passed: did it run?`);
  if (others.length === 0) check(true, `axe (${theme})`);

  const contrast = results.violations.find((v) => v.id === "color-contrast");
  const pairs = new Map();
  for (const node of contrast ? contrast.nodes : []) {
    const data = (node.any[0] && node.any[0].data) || {};
    const pair = `${data.fgColor} on ${data.bgColor} ${data.contrastRatio}:1 (wants ${data.expectedContrastRatio})`;
    pairs.set(pair, (pairs.get(pair) || 0) + 1);
  }
  const count = contrast ? contrast.nodes.length : 0;
  console.log(`axe (${theme}): colour contrast below the minimum on ${count} elements (logged, not failed)`);
  for (const [pair, n] of pairs) console.log(`  ${pair} x${n}`);
}

// Chromium's own accessibility tree, as screen readers get it: the nodes that are not ignored.
async function exposedNodes(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send("Accessibility.enable");
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    return nodes
      .filter((node) => !node.ignored)
      .map((node) => ({ role: node.role ? node.role.value : "", name: node.name ? String(node.name.value) : "" }));
  } finally {
    await cdp.detach().catch(() => {});
  }
}

// Text as the tree holds it: Chromium names text nodes after their rendered (transformed) case.
const textCount = (nodes, text) =>
  nodes.filter((n) => n.role === "StaticText" && n.name.toLowerCase() === text.toLowerCase()).length;

// Button names a person can hear, the spinners' status, each marquee item read once and the
// FlipCards' turned-away faces out of the tree.
export async function checkAccessibilityTree(page, check) {
  const nodes = await exposedNodes(page);
  const buttons = nodes.filter((n) => n.role === "button");
  check(buttons.length >= 10, `accessibility tree: only ${buttons.length} buttons`);
  for (const b of buttons.filter((b) => !/\p{L}/u.test(b.name))) {
    check(false, `button named ${JSON.stringify(b.name)}: no letter in its accessible name`);
  }

  const statuses = nodes.filter((n) => n.role === "status").map((n) => n.name).sort();
  const spinners = await page.locator(".animate-spin").count();
  check(
    JSON.stringify(statuses) === JSON.stringify(["Loading", "Loading", "Loading", "Saving"]),
    `spinners (${spinners} on the page) as status: ${JSON.stringify(statuses)}, want three "Loading" and one "Saving"`,
  );

  // The caller's attributes reach the status element itself.
  const saving = page.getByTestId("spinner-saving");
  const savingRole = `${await saving.getAttribute("role", { timeout: 5000 })} ${await saving.getAttribute("aria-label")}`;
  check(savingRole === "status Saving", `Spinner given data-testid and label: role and name "${savingRole}"`);

  const marqueeText = await page.getByTestId("marquee").textContent();
  const copies = marqueeText.split("Flat fills").length - 1;
  check(copies === 2, `Marquee renders "Flat fills" ${copies} times, want 2 (the copy keeps the loop seamless)`);
  check(textCount(nodes, "Flat fills") === 1,
    `Marquee: "Flat fills" ${textCount(nodes, "Flat fills")} times in the accessibility tree, want once`);

  check(textCount(nodes, "Front side") === 1, "FlipCard: the front face is not in the accessibility tree");
  for (const hidden of ['console.log("quarn");', "Back side"]) {
    check(textCount(nodes, hidden) === 0, `FlipCard: "${hidden}" on a face turned away is in the accessibility tree`);
  }
}

// Why the focused element cannot be seen, or null: not rendered, transparent, without size,
// or on a face whose back side is hidden and turned towards the viewer.
function focusedProblem() {
  const el = document.activeElement;
  if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return "not rendered or transparent";
  const box = el.getBoundingClientRect();
  if (box.width < 1 || box.height < 1) return "without size";
  for (let face = el; face; face = face.parentElement) {
    if (getComputedStyle(face).backfaceVisibility !== "hidden") continue;
    let matrix = new DOMMatrix();
    for (let node = face; node; node = node.parentElement) {
      const transform = getComputedStyle(node).transform;
      if (transform !== "none") matrix = new DOMMatrix(transform).multiply(matrix);
    }
    if (matrix.m33 < 0) return "on a face turned away";
  }
  return null;
}

// Tab from the top of the page through every focusable element once.
export async function checkTabWalk(page, check) {
  await page.evaluate(`window.quarnFocusedProblem = ${focusedProblem.toString()}`);
  // Tab goes on from the last focused or clicked element: start from a stop before all others.
  await page.evaluate(() => {
    const start = document.createElement("div");
    start.id = "tab-walk-start";
    start.tabIndex = -1;
    document.body.prepend(start);
    start.focus();
  });
  const walked = [];
  for (let step = 0; step < 200; step += 1) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body || el.dataset.tabWalk) return null;
      el.dataset.tabWalk = "seen";
      const problem = window.quarnFocusedProblem();
      const name = el.getAttribute("aria-label") || el.textContent.trim() || el.getAttribute("placeholder") || "";
      return { what: `<${el.tagName.toLowerCase()}> "${name.slice(0, 40)}"`, problem };
    });
    if (!stop) break;
    walked.push(stop);
  }
  await page.evaluate(() => {
    document.querySelectorAll("[data-tab-walk]").forEach((el) => delete el.dataset.tabWalk);
    document.getElementById("tab-walk-start").remove();
  });
  console.log(`Tab walk: ${walked.length} stops: ${walked.map((s) => s.what).join(", ")}`);
  check(walked.length >= 20, `Tab walk stopped after ${walked.length} elements`);
  for (const stop of walked.filter((s) => s.problem)) {
    check(false, `Tab walk focuses ${stop.what}, ${stop.problem}`);
  }
}

// The turn button and the return button hand focus to each other: Enter, Enter turns the card
// over and back without the mouse.
export async function checkFlipCardKeyboard(page, check, flipcard, waitForRotation) {
  const [turnButton, returnButton] = [flipcard.locator("button").first(), flipcard.locator("button").last()];
  const focused = () =>
    page.evaluate(() => {
      const el = document.activeElement;
      return `<${el.tagName.toLowerCase()}> "${el.getAttribute("aria-label") || el.textContent.trim()}"`;
    });
  const hasFocus = (button) => button.evaluate((el) => el === document.activeElement);
  await turnButton.focus({ timeout: 5000 });
  await page.keyboard.press("Enter");
  check(Math.abs((await waitForRotation(-1)) + 1) < 0.01, "FlipCard: Enter on its turn button did not turn it");
  check(await hasFocus(returnButton), `FlipCard turned by Enter: focus on ${await focused()}, want the back face's button`);
  await page.keyboard.press("Enter");
  check(Math.abs((await waitForRotation(1)) - 1) < 0.01, "FlipCard: a second Enter did not turn it back");
  check(await hasFocus(turnButton), `FlipCard turned back by Enter: focus on ${await focused()}, want the turn button`);
  const names = [await turnButton.getAttribute("aria-label"), await returnButton.getAttribute("aria-label")];
  check(names[0] === "Show code" && names[1] === "Back", `FlipCard button names ${JSON.stringify(names)}`);
}

// A strip of links pauses while one of them has keyboard focus, even without pauseOnHover.
export async function checkMarqueeFocus(page, check, poll) {
  const strip = page.getByTestId("marquee-links");
  // In the middle of the window, clear of the layout's sticky header, so that the pointer
  // below is over the strip.
  await strip.evaluate((el) => el.scrollIntoView({ block: "center" }));
  const state = () => strip.locator(".animate-marquee").evaluate((el) => getComputedStyle(el).animationPlayState);
  check((await state()) === "running", "Marquee with links does not run");
  const box = await strip.boundingBox();
  await page.mouse.move(box.x + box.width / 4, box.y + box.height / 2);
  await page.waitForTimeout(200);
  check((await state()) === "running", "Marquee with pauseOnHover false paused under the pointer");
  await page.mouse.move(0, 0);
  await strip.getByRole("link").first().focus({ timeout: 5000 });
  const focusedState = await poll(state, (value) => value === "paused");
  check(focusedState === "paused", `Marquee with a focused link is ${focusedState}, want paused`);
  await page.evaluate(() => document.activeElement?.blur());
  const blurredState = await poll(state, (value) => value === "running");
  check(blurredState === "running", `Marquee after the focus left is ${blurredState}, want running`);
}

// Under prefers-reduced-motion nothing runs without end, and a FlipCard changes faces at once.
export async function checkReducedMotion(page, check, poll) {
  await page.emulateMedia({ reducedMotion: "reduce" });
  const endless = () =>
    page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => a.playState === "running" && a.effect.getComputedTiming().iterations === Infinity)
        .map((a) => {
          const el = a.effect.target;
          const where = el.closest("[data-testid]");
          return `${a.animationName || "animation"} on <${el.tagName.toLowerCase()} class="${el.className}">` +
            (where ? ` in ${where.dataset.testid}` : "");
        }),
    );
  const running = await poll(endless, (list) => list.length === 0);
  check(running.length === 0, `reduced motion: endless animations still run: ${running.join("; ")}`);

  const card = page.getByTestId("flipcard-plain");
  const layer = card.locator(":scope > div > div");
  await card.locator("button").first().click({ timeout: 5000 });
  const turn = await layer.evaluate(
    (el) =>
      new Promise((resolve) =>
        requestAnimationFrame(() =>
          resolve({
            transitions: el.getAnimations().length,
            m11: new DOMMatrix(getComputedStyle(el).transform).m11,
          }),
        ),
      ),
  );
  check(turn.transitions === 0 && Math.abs(turn.m11 + 1) < 0.01,
    `reduced motion: FlipCard turns in an animation (${turn.transitions} running, m11 ${turn.m11})`);
  await card.locator("button").last().click({ timeout: 5000 });
  await page.emulateMedia({ reducedMotion: "no-preference" });
}
