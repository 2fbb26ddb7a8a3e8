"use client";
import React from "react";
import { cn } from "@/lib/utils";

interface InputProps extends React.ComponentProps<"input"> {
  variant?: "default" | "purple" | "cyan" | "green" | "yellow";
}

export const Input: React.FC<InputProps> = ({
  className,
  variant = "default",
  ...props
}) => {
  const variants = {
    default: "bg-background text-foreground",
    purple: "bg-quarn-purple text-white placeholder:text-white/50",
    cyan: "bg-quarn-cyan text-black placeholder:text-black/50",
    green: "bg-quarn-green text-black placeholder:text-black/50",
    yellow: "bg-quarn-yellow text-black placeholder:text-black/50",
  };

  return (
    <input
      className={cn(
        "w-full px-4 py-3 quarn-border-thick shadow-quarn font-mono focus:outline-none focus:ring-4 focus:ring-black/10 transition-all",
        variants[variant],
        // Keyboard focus plain to see: the ring turns inward, in the text's colour, which
        // stands out from the fill as the text does; nothing beside the field can cover it.
        "focus-visible:outline-hidden focus-visible:ring-inset focus-visible:ring-current",
        className
      )}
      {...props}
    />
  );
};
