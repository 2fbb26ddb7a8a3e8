"use client";
import React from "react";
import { Button } from "./button";
import { Input } from "./input";
import { cn } from "@/lib/utils";

interface FormProps {
  onSubmit?: (data: Record<string, FormDataEntryValue>) => void;
  title?: string;
  variant?: "default" | "purple" | "cyan" | "green" | "yellow";
  className?: string;
}

export const Form: React.FC<FormProps> = ({
  onSubmit,
  title = " Fill the Form",
  variant = "default",
  className,
}) => {
  const variants = {
    default: "bg-background text-foreground",
    purple: "bg-quarn-purple text-white shadow-[12px_12px_0px_0px_black] dark:shadow-[12px_12px_0px_0px_white]",
    cyan: "bg-quarn-cyan text-black shadow-[12px_12px_0px_0px_black] dark:shadow-[12px_12px_0px_0px_white]",
    green: "bg-quarn-green text-black shadow-[12px_12px_0px_0px_black] dark:shadow-[12px_12px_0px_0px_white]",
    yellow: "bg-quarn-yellow text-black shadow-[12px_12px_0px_0px_black] dark:shadow-[12px_12px_0px_0px_white]",
  };

  const inputBg = variant === "default" ? "bg-background" : "bg-white text-black";
  // Ids of this form's own, so that two Forms on one page keep their labels apart.
  const id = React.useId();
  const ids = { name: `${id}-name`, email: `${id}-email`, message: `${id}-message` };

  const handleSubmit = (e: React.FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    const formData = new FormData(e.currentTarget);
    const data = Object.fromEntries(formData.entries());
    if (onSubmit) {
      onSubmit(data);
    }
  };

  return (
    <form
      onSubmit={handleSubmit}
      className={cn(
        "w-full max-w-md mx-auto space-y-6 p-10 quarn-border transition-all duration-300",
        variants[variant],
        className
      )}
    >
      <h2
        className={cn(
          "text-2xl font-black uppercase tracking-tighter text-center italic mb-4",
          variant === "purple"
            ? "text-white"
            : variant === "default"
              ? "text-foreground"
              : "text-black"
        )}
      >
        {title}
      </h2>

      <div className="space-y-3">
        <label
          htmlFor={ids.name}
          className="block text-xs font-black uppercase tracking-[0.2em] opacity-80"
        >
          Identity / Name
        </label>
        <Input
          id={ids.name}
          name="name"
          placeholder="ENTER IDENTIFIER"
          required
          className={cn("quarn-border-thick", inputBg)}
        />
      </div>

      <div className="space-y-3">
        <label
          htmlFor={ids.email}
          className="block text-xs font-black uppercase tracking-[0.2em] opacity-80"
        >
          Communication / Email
        </label>
        <Input
          id={ids.email}
          name="email"
          type="email"
          placeholder="USER@DOMAIN.COM"
          required
          className={cn("quarn-border-thick", inputBg)}
        />
      </div>

      <div className="space-y-3">
        <label
          htmlFor={ids.message}
          className="block text-xs font-black uppercase tracking-[0.2em] opacity-80"
        >
          Transmission / Message
        </label>
        <textarea
          id={ids.message}
          name="message"
          rows={4}
          placeholder="INPUT MESSAGE DATA..."
          required
          className={cn(
            "w-full px-4 py-3 quarn-border-thick shadow-quarn font-mono focus:outline-none focus:ring-4 focus:ring-black/20 transition-all placeholder:opacity-50",
            inputBg,
            // Keyboard focus as the Input shows it: the ring inward, in the text's colour.
            "focus-visible:outline-hidden focus-visible:ring-inset focus-visible:ring-current"
          )}
        />
      </div>

      <div className="pt-6">
        <Button
          className="w-full py-6 text-lg"
          variant={variant === "purple" ? "yellow" : "purple"}
        >
          EXECUTE SUBMISSION
        </Button>
      </div>
    </form>
  );
};
