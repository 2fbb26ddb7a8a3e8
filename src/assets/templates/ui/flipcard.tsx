'use client';

import { useEffect, useRef, useState } from 'react';
import { cn } from '@/lib/utils';

interface FlipCardProps {
  children: React.ReactNode;
  code?: string;
  backContent?: React.ReactNode;
  className?: string;
  naked?: boolean;
}

// Keyboard focus plain to see: a ring inside the border in the glyph's colour.
const focusRing =
  'focus-visible:outline-hidden focus-visible:ring-3 focus-visible:ring-inset focus-visible:ring-current';

export const FlipCard = ({
  children,
  code,
  backContent,
  className,
  naked = false,
}: FlipCardProps) => {
  const [flipped, setFlipped] = useState(false);
  // A turn by one of the buttons hands focus to the other face's button, so that focus never
  // stays on the face turned away (which is inert) and Enter, Enter turns the card back.
  const turnedByButton = useRef(false);
  const turnButton = useRef<HTMLButtonElement>(null);
  const returnButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!turnedByButton.current) return;
    turnedByButton.current = false;
    (flipped ? returnButton : turnButton).current?.focus();
  }, [flipped]);

  return (
    <div className={cn('relative w-full h-full [perspective:1000px]', className)}>
      <div
        className={cn(
          'relative w-full h-full transition-transform duration-700 [transform-style:preserve-3d]',
          flipped ? '[transform:rotateY(180deg)]' : '',
          'motion-reduce:transition-none'
        )}
      >
        <div
          className={cn(
            'relative w-full h-full [backface-visibility:hidden] flex flex-col justify-center items-center z-20 text-black',
            !naked && 'bg-white dark:bg-zinc-100 quarn-border p-4 shadow-quarn',
            flipped ? 'pointer-events-none' : 'pointer-events-auto'
          )}
          inert={flipped}
        >
          {children}
          <button
            ref={turnButton}
            type="button"
            aria-label={code ? 'Show code' : 'Flip card'}
            onClick={(e) => {
              e.stopPropagation();
              turnedByButton.current = true;
              setFlipped(true);
            }}
            className={cn(
              'absolute bg-muted hover:bg-muted/80 text-xs px-2 py-1 quarn-border font-bold z-30',
              naked ? '-top-10 right-0' : 'top-2 right-2',
              // The faces stay light in the dark theme: so does the button, black glyph and edge.
              'dark:bg-zinc-200 dark:hover:bg-zinc-200/80 dark:border-black',
              focusRing
            )}
          >
            <span aria-hidden="true">{code ? '</>' : '⟳'}</span>
          </button>
        </div>

        <div
          className={cn(
            'absolute inset-0 [backface-visibility:hidden] [transform:rotateY(180deg)] flex flex-col',
            !naked && 'p-4 shadow-quarn quarn-border',
            code && !naked
              ? 'bg-zinc-950 text-white border-blue-400'
              : !naked
                ? 'bg-white dark:bg-zinc-100 text-black'
                : '',
            flipped ? 'pointer-events-auto z-20' : 'pointer-events-none'
          )}
          inert={!flipped}
        >
          <div className="flex-1 overflow-auto flex flex-col justify-center items-center h-full w-full">
            {code ? (
              <pre className="whitespace-pre-wrap text-sm font-mono text-blue-300 text-left w-full">
                <code>{code}</code>
              </pre>
            ) : (
              backContent
            )}
          </div>
          <button
            ref={returnButton}
            type="button"
            aria-label="Back"
            onClick={(e) => {
              e.stopPropagation();
              turnedByButton.current = true;
              setFlipped(false);
            }}
            className={cn(
              'absolute bg-white text-black text-xs px-2 py-1 quarn-border font-bold hover:bg-gray-200 z-30',
              naked ? '-top-10 right-0' : 'top-2 right-2',
              'dark:border-black',
              focusRing
            )}
          >
            <span aria-hidden="true">✕</span>
          </button>
        </div>
      </div>
    </div>
  );
};
