"use client";
import React from "react";
import { cn } from "@/lib/utils";

interface SpinnerProps extends React.ComponentProps<"div"> {
  className?: string;
  size?: "sm" | "md" | "lg";
  /** What a screen reader announces while the spinner shows. */
  label?: string;
}

export const Spinner: React.FC<SpinnerProps> = ({
  className,
  size = "md",
  label = "Loading",
  ...props
}) => {
  const sizes = {
    sm: "w-4 h-4 border-2",
    md: "w-8 h-8 border-4",
    lg: "w-12 h-12 border-[6px]",
  };

  return (
    <div
      role="status"
      aria-label={label}
      className={cn(
        "animate-spin rounded-full border-foreground border-t-transparent",
        sizes[size],
        // A still ring for those who ask for less motion: the status tells what it means.
        "motion-reduce:animate-none",
        className
      )}
      {...props}
    ></div>
  );
};
