"use client";

import Link from "next/link";
import { useEffect } from "react";
import { FlipCard } from "@/components/quarn/flipcard";
import { Form } from "@/components/quarn/form";
import { Navbar } from "@/components/quarn/navbar";
import { Sidebar } from "@/components/quarn/sidebar";
import { ThemeToggle } from "@/components/quarn/theme-toggle";

// The components as an app uses them beside its own markup: inside a form of the page's own,
// two Forms on one page, a naked FlipCard, a Navbar and a Sidebar in the page's flow.
// real-apps.mjs drives it through the data-testid hooks.
export default function RealApps() {
  useEffect(() => {
    document.body.dataset.hydrated = "true";
  }, []);

  return (
    <main className="p-8 space-y-12">
      <Navbar isFixed={false} />

      <form
        data-testid="host-form"
        className="space-y-16 pt-12"
        onSubmit={(event) => {
          event.preventDefault();
          // Counted on the element, at once, for the test to read right after a press.
          const form = event.currentTarget;
          form.dataset.submits = String(Number(form.dataset.submits ?? 0) + 1);
        }}
      >
        <label className="block max-w-md">
          Note <input name="note" className="border-2 px-2" />
        </label>
        <div className="grid md:grid-cols-2 gap-8">
          <div className="h-40" data-testid="form-flipcard">
            <FlipCard code={'console.log("in a form");'}>
              <p className="font-black uppercase">In a form</p>
            </FlipCard>
          </div>
          <div className="h-40" data-testid="naked-flipcard">
            <FlipCard naked backContent={<p className="font-black">Naked back</p>}>
              <p className="font-black uppercase">Naked front</p>
            </FlipCard>
          </div>
        </div>
        <ThemeToggle />
        <button type="submit">Save the note</button>
      </form>

      <div className="grid md:grid-cols-2 gap-8">
        <div data-testid="form-one">
          <Form title="First form" />
        </div>
        <div data-testid="form-two">
          <Form title="Second form" variant="cyan" />
        </div>
      </div>

      <div className="flex gap-8">
        <Sidebar isFixed={false} title="Flow menu" items={[{ label: "Flow home", href: "/" }]} />
        <p>Beside a sidebar in the page&apos;s flow.</p>
      </div>
      <Link href="/about">After the menu</Link>
    </main>
  );
}
