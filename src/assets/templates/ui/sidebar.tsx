"use client";
import React from "react";
import Link from "next/link";
import { cn } from "@/lib/utils";

interface SidebarItem {
  label: string;
  href: string;
  isDanger?: boolean;
}

interface SidebarProps {
  items?: SidebarItem[];
  title?: string;
  isFixed?: boolean;
  variant?: "default" | "purple" | "cyan" | "green" | "yellow";
  className?: string;
}

export const Sidebar: React.FC<SidebarProps> = ({
  title = "📁 Menu",
  items = [
    { label: "Dashboard", href: "/" },
    { label: "Form Page", href: "/form" },
    { label: "Settings", href: "/settings" },
    { label: "Logout", href: "/logout", isDanger: true },
  ],
  isFixed = true,
  variant = "default",
  className,
}) => {
  const variants = {
    default: "bg-background text-foreground",
    purple: "bg-quarn-purple text-white shadow-[8px_0_0_0_black] dark:shadow-[8px_0_0_0_white]",
    cyan: "bg-quarn-cyan text-black shadow-[8px_0_0_0_black] dark:shadow-[8px_0_0_0_white]",
    green: "bg-quarn-green text-black shadow-[8px_0_0_0_black] dark:shadow-[8px_0_0_0_white]",
    yellow: "bg-quarn-yellow text-black shadow-[8px_0_0_0_black] dark:shadow-[8px_0_0_0_white]",
  };
  const buttonVariants = {
    default: "bg-background text-foreground",
    purple: "bg-quarn-purple text-white",
    cyan: "bg-quarn-cyan text-black",
    green: "bg-quarn-green text-black",
    yellow: "bg-quarn-yellow text-black",
  };

  const dangerColor = variant === "purple" ? "text-quarn-yellow" : "text-quarn-purple";

  // Below md the menu is a disclosure: a menu button shows and hides it, so that it does not
  // cover a phone's narrow page. From md up the button is hidden and the menu always shows.
  const [open, setOpen] = React.useState(false);
  const panelId = React.useId();
  const buttonRef = React.useRef<HTMLButtonElement>(null);
  const panelRef = React.useRef<HTMLElement>(null);
  const inMenu = (node: EventTarget | null) =>
    node instanceof Node &&
    (!!buttonRef.current?.contains(node) || !!panelRef.current?.contains(node));
  // Closing hands focus that was in the menu back to its button, as a disclosure does.
  const close = React.useCallback(() => {
    if (panelRef.current?.contains(document.activeElement)) buttonRef.current?.focus();
    setOpen(false);
  }, []);

  React.useEffect(() => {
    if (!open) return;
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    // A tap or click elsewhere on the page closes the open menu.
    const onPointerDown = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!buttonRef.current?.contains(target) && !panelRef.current?.contains(target)) {
        setOpen(false);
      }
    };
    document.addEventListener("keydown", onKeyDown);
    document.addEventListener("pointerdown", onPointerDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("pointerdown", onPointerDown);
    };
  }, [open, close]);

  // Focus moving on past the menu closes it, so that it never covers the focused control.
  const onBlur = (e: React.FocusEvent) => {
    if (e.relatedTarget && !inMenu(e.relatedTarget)) setOpen(false);
  };

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen((shown) => !shown)}
        onBlur={onBlur}
        className={cn(
          "md:hidden inline-flex items-center gap-2 px-3 py-2 quarn-border quarn-shadow font-black uppercase tracking-widest text-xs",
          buttonVariants[variant],
          isFixed && "fixed bottom-4 left-4 z-50",
          "focus-visible:outline-hidden focus-visible:ring-3 focus-visible:ring-inset focus-visible:ring-current"
        )}
      >
        <span aria-hidden="true">☰</span>
        {title}
      </button>
      <aside
        ref={panelRef}
        id={panelId}
        onBlur={onBlur}
        className={cn(
          "w-64 quarn-border border-y-0 border-l-0 p-6 transition-all duration-300",
          variants[variant],
          isFixed ? "fixed top-0 left-0 h-[calc(100vh-64px)] mt-[64px]" : "relative h-full",
          open ? "max-md:z-40 max-md:overflow-y-auto" : "max-md:hidden",
          className
        )}
      >
        <h2 className="text-xl font-black uppercase tracking-tighter italic mb-10 pb-4 border-b-4 border-current">
          {title}
        </h2>
        <ul className="space-y-4">
          {items.map((item) => (
            <li key={item.href}>
              <Link
                href={item.href}
                onClick={() => open && close()}
                className={cn(
                  "group flex w-full items-center px-2 py-1.5 font-black uppercase tracking-widest text-xs hover:bg-current/10 transition-colors",
                  item.isDanger ? dangerColor : ""
                )}
              >
                {item.label}
              </Link>
            </li>
          ))}
        </ul>
      </aside>
    </>
  );
};
