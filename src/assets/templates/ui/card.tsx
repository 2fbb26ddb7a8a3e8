"use client";
import React from "react";
import { cn } from "@/lib/utils";

type CardProps = React.ComponentProps<"div"> & {
  header?: React.ReactNode;
  variant?: "default" | "purple" | "cyan" | "green" | "yellow";
};

export const Card: React.FC<CardProps> = ({
  children,
  className,
  header,
  variant = "default",
  ...props
}) => {
  const variants = {
    default: "bg-background text-foreground",
    purple: "bg-quarn-purple text-white shadow-[8px_8px_0px_0px_black] dark:shadow-[8px_8px_0px_0px_white]",
    cyan: "bg-quarn-cyan text-black shadow-[8px_8px_0px_0px_black] dark:shadow-[8px_8px_0px_0px_white]",
    green: "bg-quarn-green text-black shadow-[8px_8px_0px_0px_black] dark:shadow-[8px_8px_0px_0px_white]",
    yellow: "bg-quarn-yellow text-black shadow-[8px_8px_0px_0px_black] dark:shadow-[8px_8px_0px_0px_white]",
  };

  return (
    <div
      className={cn(
        "quarn-border overflow-hidden",
        variants[variant],
        variant === "default" && "shadow-quarn",
        className
      )}
      {...props}
    >
      {header && (
        <div className="bg-quarn-yellow border-b-2 border-black px-4 py-2 font-black uppercase tracking-widest text-sm text-black">
          {header}
        </div>
      )}
      <div className="p-6">{children}</div>
    </div>
  );
};
