"use client";
import React from "react";
import { cn } from "@/lib/utils";

type BadgeProps = React.ComponentProps<"span"> & {
  variant?: "default" | "success" | "error" | "purple" | "cyan" | "green" | "yellow";
};

export const Badge: React.FC<BadgeProps> = ({
  className,
  children,
  variant = "purple",
  ...props
}) => {
  const variants = {
    default: "bg-quarn-purple text-white",
    success: "bg-quarn-green text-black",
    error: "bg-red-500 text-white",
    purple: "bg-quarn-purple text-white",
    cyan: "bg-quarn-cyan text-black",
    green: "bg-quarn-green text-black",
    yellow: "bg-quarn-yellow text-black",
  };

  return (
    <span
      className={cn(
        "inline-block px-2 py-0.5 text-xs font-black uppercase tracking-wider quarn-border rounded-sm",
        variants[variant],
        className
      )}
      {...props}
    >
      {children}
    </span>
  );
};
