import type { Plugin } from 'vite';

export function rangeCodePoints(value: string): number[];
export function symbolFonts(): Plugin;
