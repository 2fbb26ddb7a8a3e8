"use client";
import React from "react";
import { cn } from "@/lib/utils";

interface MarqueeProps {
  children: React.ReactNode;
  className?: string;
  speed?: number;
  pauseOnHover?: boolean;
}

export const Marquee: React.FC<MarqueeProps> = ({
  children,
  className,
  speed = 20,
  pauseOnHover = true,
}) => {
  // Stopped by the pause button (shown only while it has keyboard focus) or by a tap: a
  // way to pause the motion for those who cannot hover. A mouse sees nothing of either.
  const [paused, setPaused] = React.useState(false);

  return (
    <div
      className={cn(
        "inline-flex w-full overflow-hidden [mask-image:linear-gradient(to_right,transparent,white_20%,white_80%,transparent)]",
        // Keyboard focus inside lifts the fade, so that a focused item at the edge stays clear.
        "relative has-[:focus-visible]:[mask-image:none]",
        className
      )}
      onPointerUp={(e) => {
        // A tap (touch or pen) on the strip, not on a link or control in it.
        if (e.pointerType === "mouse") return;
        const target = e.target as Element;
        if (target.closest("a, button, input, select, textarea, label, [tabindex]")) return;
        setPaused((stopped) => !stopped);
      }}
    >
      {/* Shown while focused, over the middle of the strip, parted from it by a margin of
          the page's colour. Hidden where the strip stands still anyway. */}
      <button
        type="button"
        onClick={() => setPaused((stopped) => !stopped)}
        className="sr-only focus:not-sr-only focus:absolute focus:left-1/2 focus:top-1/2 focus:z-10 focus:-translate-x-1/2 focus:-translate-y-1/2 focus:whitespace-nowrap focus:px-3 focus:py-1 focus:quarn-border focus:bg-background focus:text-foreground focus:text-xs focus:font-black focus:uppercase focus:tracking-widest focus:shadow-[0_0_0_4px_var(--background)] focus-visible:outline-hidden focus-visible:ring-3 focus-visible:ring-inset focus-visible:ring-current motion-reduce:hidden"
      >
        {paused ? "Resume scrolling" : "Pause scrolling"}
      </button>
      <div
        className={cn(
          "flex min-w-full shrink-0 flex-row justify-around gap-12 py-4 animate-marquee",
          pauseOnHover && "hover:[animation-play-state:paused]"
        )}
        style={{
          animationDuration: `${speed}s`,
          animationPlayState: paused ? "paused" : undefined,
        }}
      >
        {children}
        {/* The copy only closes the loop: screen readers and the keyboard skip it. */}
        <div aria-hidden="true" inert className="contents">
          {children}
        </div>
      </div>
      <style>{`
        @keyframes marquee {
          from { transform: translateX(0); }
          to { transform: translateX(-50%); }
        }
        .animate-marquee {
          animation-name: marquee;
          animation-timing-function: linear;
          animation-iteration-count: infinite;
        }
        .animate-marquee:focus-within {
          animation-play-state: paused;
        }
        @media (prefers-reduced-motion: reduce) {
          .animate-marquee {
            animation: none;
          }
        }
      `}</style>
    </div>
  );
};
