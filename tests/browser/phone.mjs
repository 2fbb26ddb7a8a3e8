// The components on a phone's width (320 and 375 px, touch): the Navbar's title and links
// apart, the Sidebar out of the way until its menu button opens it (the WAI-ARIA disclosure
// pattern: aria-expanded, Escape, focus), and a tap that pauses a Marquee.

// Taps at (x, y) with a touch, as a finger does: touch events, then the click they make.
async function tapper(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
  return async (x, y) => {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
}

const center = async (locator) => {
  const box = await locator.boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
};

// Each header's title and links: inside the window, and no two of them on one line closer
// than 8 px (a line's text boxes, so that a wrapped title counts line by line).
export async function checkNavbar(page, check, where) {
  const problems = await page.evaluate(() => {
    const lines = (el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
    };
    const found = [];
    for (const header of document.querySelectorAll("header")) {
      const items = [header.querySelector("h1"), ...header.querySelectorAll("nav a")]
        .map((el) => ({ text: el.textContent.trim(), rects: lines(el) }));
      for (const item of items) {
        for (const r of item.rects) {
          if (r.left < 0 || r.right > window.innerWidth + 0.5) {
            found.push(`"${item.text}" reaches past the window (${Math.round(r.left)}..${Math.round(r.right)} px)`);
          }
        }
      }
      for (let i = 0; i < items.length; i += 1) {
        for (let j = i + 1; j < items.length; j += 1) {
          for (const a of items[i].rects) {
            for (const b of items[j].rects) {
              if (a.top >= b.bottom || b.top >= a.bottom) continue;
              const gap = Math.max(b.left - a.right, a.left - b.right);
              if (gap < 8) found.push(`"${items[i].text}" and "${items[j].text}" ${Math.round(gap)} px apart`);
            }
          }
        }
      }
    }
    return found;
  });
  for (const problem of problems) check(false, `Navbar at ${where}: ${problem}`);
  if (problems.length === 0) check(true, `Navbar at ${where}`);
}

// How many points of a 16 px grid over the window hit the sidebar `id`.
const pointsCovered = (page, id) =>
  page.evaluate((asideId) => {
    const aside = document.getElementById(asideId);
    let hits = 0;
    for (let y = 8; y < window.innerHeight; y += 16) {
      for (let x = 8; x < window.innerWidth; x += 16) {
        if (aside.contains(document.elementFromPoint(x, y))) hits += 1;
      }
    }
    return hits;
  }, id);

// Every Sidebar on the page: closed it covers nothing; its menu button opens it from the
// keyboard and by touch, every link then visible and on top; Escape closes it and returns
// focus to the button.
export async function checkSidebars(page, check, where, poll) {
  const asides = page.locator("aside");
  const count = await asides.count();
  check(count > 0, `Sidebar at ${where}: no sidebar on the page`);
  const tap = await tapper(page);
  for (let i = 0; i < count; i += 1) {
    const aside = asides.nth(i);
    const name = `Sidebar "${(await aside.locator("h2").textContent()).trim()}" at ${where}`;
    // Tagged by the test when the component gives it no id, so that coverage is measured.
    const id = await aside.evaluate((el, n) => el.id || (el.id = `sidebar-under-test-${n}`), i);
    const covered = await pointsCovered(page, id);
    check(covered === 0, `${name}: closed, it covers ${covered} points of a 16 px grid over the window`);
    const button = page.locator(`button[aria-controls="${id}"]`);
    if ((await button.count()) !== 1 || !(await button.isVisible())) {
      check(false, `${name}: no visible button with aria-controls="${id}" opens it`);
      continue;
    }
    const label = (await button.textContent()).trim();
    check(/\p{L}/u.test(label), `${name}: menu button named "${label}"`);
    const expanded = () => button.getAttribute("aria-expanded");
    const focusInside = () => aside.evaluate((el) => el.contains(document.activeElement));
    // The click a tap makes may follow the touch events a moment later.
    const settles = async (want) =>
      (await poll(async () => `${await expanded()} ${await aside.isVisible()}`, (v) => v === want)) === want;
    check((await expanded()) === "false", `${name}: aria-expanded ${await expanded()} while closed`);

    await button.focus();
    await page.keyboard.press("Enter");
    check((await expanded()) === "true" && (await aside.isVisible()),
      `${name}: Enter on the menu button: aria-expanded ${await expanded()}, panel visible ${await aside.isVisible()}`);
    check(await button.evaluate((el) => el === document.activeElement), `${name}: opening moved focus off the button`);
    await page.keyboard.press("Tab");
    check(await focusInside(), `${name}: Tab after opening does not reach the panel's first link`);
    const links = aside.locator("a");
    for (let k = 0; k < (await links.count()); k += 1) {
      const link = links.nth(k);
      await link.evaluate((el) => el.scrollIntoView({ block: "nearest" }));
      const [x, y] = await center(link);
      const onTop = await link.evaluate((el, [px, py]) => el.contains(document.elementFromPoint(px, py)), [x, y]);
      check(onTop, `${name}: open, its link "${(await link.textContent()).trim()}" is covered or outside the window`);
    }
    await page.keyboard.press("Escape");
    check((await expanded()) === "false" && !(await aside.isVisible()),
      `${name}: Escape: aria-expanded ${await expanded()}, panel visible ${await aside.isVisible()}`);
    check(await button.evaluate((el) => el === document.activeElement), `${name}: Escape did not return focus to the menu button`);

    // Focus moving on past the menu closes it, so that it covers nothing that has focus.
    await button.focus();
    await page.keyboard.press("Enter");
    const linkCount = await links.count();
    for (let k = 0; k <= linkCount; k += 1) await page.keyboard.press("Tab");
    const away = await page.evaluate(() => document.activeElement.textContent.trim().slice(0, 30));
    check(!(await focusInside()) && (await expanded()) === "false" && !(await aside.isVisible()),
      `${name}: Tab on past its last link to "${away}": aria-expanded ${await expanded()}, panel visible ${await aside.isVisible()}`);

    if ((await expanded()) === "true") await page.keyboard.press("Escape");
    await button.evaluate((el) => el.scrollIntoView({ block: "nearest" }));
    await tap(...(await center(button)));
    check(await settles("true true"), `${name}: a tap on the menu button did not open it`);
    await tap(...(await center(button)));
    check(await settles("false false"), `${name}: a second tap did not close it`);
    // A tap on the page beside the open menu closes it.
    await tap(...(await center(button)));
    await settles("true true");
    const viewport = page.viewportSize();
    await tap(viewport.width - 4, viewport.height / 2);
    check(await settles("false false"), `${name}: a tap beside the open menu did not close it`);
  }
}

// A tap on a Marquee (not on a link) pauses it; the next tap lets it run again.
export async function checkMarqueeTap(page, check, poll) {
  const strip = page.getByTestId("marquee");
  const state = () => strip.locator(".animate-marquee").evaluate((el) => getComputedStyle(el).animationPlayState);
  await strip.evaluate((el) => el.scrollIntoView({ block: "center" }));
  const tap = await tapper(page);
  check((await state()) === "running", "Marquee on a phone does not run");
  await tap(...(await center(strip)));
  const paused = await poll(state, (value) => value === "paused");
  check(paused === "paused", `Marquee: a tap left it ${paused}, want paused`);
  await tap(...(await center(strip)));
  const running = await poll(state, (value) => value === "running");
  check(running === "running", `Marquee: a second tap left it ${running}, want running`);
}
