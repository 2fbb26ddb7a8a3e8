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
        className
      )}
      {...props}
    >
      {children}
    </button>
  );
};
