"use client";
import React from "react";
import { cn } from "@/lib/utils";

interface SpinnerProps {
  className?: string;
  size?: "sm" | "md" | "lg";
}

export const Spinner: React.FC<SpinnerProps> = ({ className, size = "md" }) => {
  const sizes = {
    sm: "w-4 h-4 border-2",
    md: "w-8 h-8 border-4",
    lg: "w-12 h-12 border-[6px]",
  };

  return (
    <div
      className={cn(
        "animate-spin rounded-full border-foreground border-t-transparent",
        sizes[size],
        className
      )}
    ></div>
  );
};
