"use client"

import * as React from "react"
import { Moon, Sun } from "lucide-react"
import { useTheme } from "next-themes"

export function ThemeToggle() {
  const { resolvedTheme, setTheme } = useTheme()

  return (
    <button
      type="button"
      onClick={() => setTheme(resolvedTheme === "light" ? "dark" : "light")}
      className={[
        "inline-flex items-center justify-center rounded-none text-sm font-black uppercase transition-all hover:bg-zinc-100 dark:hover:bg-zinc-900 h-10 w-10 border-2 border-black dark:border-white bg-white dark:bg-black shadow-[2px_2px_0px_black] dark:shadow-[2px_2px_0px_white] active:translate-x-[1px] active:translate-y-[1px] active:shadow-none",
        // Keyboard focus plain to see: a ring inside the border in the icon's colour.
        "focus-visible:outline-hidden focus-visible:ring-3 focus-visible:ring-inset focus-visible:ring-current",
      ].join(" ")}
    >
      <Sun className="h-[1.2rem] w-[1.2rem] rotate-0 scale-100 transition-all dark:-rotate-90 dark:scale-0" />
      <Moon className="absolute h-[1.2rem] w-[1.2rem] rotate-90 scale-0 transition-all dark:rotate-0 dark:scale-100" />
      <span className="sr-only">Toggle theme</span>
    </button>
  )
}
