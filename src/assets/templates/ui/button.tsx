"use client";
import React from "react";
import { cn } from "@/lib/utils";

type ButtonProps = React.ComponentProps<"button"> & {
  variant?: "default" | "outline" | "ghost" | "purple" | "cyan" | "green" | "yellow";
};

export const Button: React.FC<ButtonProps> = ({
  children,
  className,
  variant = "purple",
  ...props
}) => {
  const buttonVariants = {
    default: "bg-background text-foreground hover:bg-muted",
    outline: "bg-transparent text-foreground",
    ghost: "bg-transparent text-foreground border-transparent shadow-none hover:bg-muted hover:shadow-none",
    purple: "bg-quarn-purple text-white",
    cyan: "bg-quarn-cyan text-black",
    green: "bg-quarn-green text-black",
    yellow: "bg-quarn-yellow text-black",
  };

  return (
    <button
      className={cn(
        "px-4 py-2 font-black uppercase tracking-wider text-sm transition-all quarn-border quarn-shadow quarn-shadow-hover",
        buttonVariants[variant],
        // Keyboard focus plain to see: a ring inside the border in the text's colour, which
        // stands out from the fill as the label does, whatever lies around the button.
        "focus-visible:outline-hidden focus-visible:ring-3 focus-visible:ring-inset focus-visible:ring-current",
        className
      )}
      {...props}
    >
      {children}
    </button>
  );
};
