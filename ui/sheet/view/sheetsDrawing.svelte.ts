// The drawing state of one sheets view: the layout and each page's drawing,
// brought up to date once per animation frame after a change. Only the
// pages in view are drawn in that frame; a page out of view keeps its
// drawing (marked out of date) until it scrolls into view, the sheets are
// printed or exported, or the user has stopped changing things for a
// moment, when the remaining pages are drawn one task at a time.
//
// A page never drawn, and every page when the layout itself changes
// (options, paper, page count, faces), is drawn at once.
//
// Typing into one layer changes only the pages that layer lies on: when the
// layer kept its base and lithology, only their log body is drawn in the
// frame. A new stratigraphy may move a label that spans pages: then the
// other pages are checked later with the out-of-view ones, so every page is
// right once the user pauses, and at once before printing, exporting or a
// click on the sheet.

import { untrack } from 'svelte';
import type { Borehole, Layer, Site } from '../../records/records';
import type { OutputOptions } from '../options';
import type { SheetLayout } from '../geometry';
import { layoutLog } from '../geometry';
import { collectLegendItems, type LegendItem } from '../lithology/lithology';
import { createMeasure, type Measure, type MeasureContext } from '../fitting/measure';
import { drawPage, PageMemo, type PageDrawing } from '../draw/page';
import { frameScheduler, type FrameScheduler, type Frames } from './redraw';

/** What the pages are drawn from; read when a drawing runs, never on the change itself. */
export interface SheetsInput {
  borehole: Borehole;
  site: Site;
  options: OutputOptions;
  selectedLayerId: string | null;
  selectable: boolean;
  /** The sheet's faces have loaded (or were waited for): nothing is drawn before. */
  fontsReady: boolean;
  /** Counts late font loads: a new value makes a new measurer. */
  fontEpoch: number;
}

/** How long the user must leave the data alone before out-of-view pages are drawn (ms). */
export const QUIET_MS = 400;

export interface SheetsDrawingOptions {
  frames?: Frames;
  quietMs?: number;
}

export class SheetsDrawing {
  /** The layout of the last drawing (null before the first). */
  layout: SheetLayout | null = $state.raw(null);
  /** Each page's last drawing, by page index. */
  drawings: (PageDrawing | undefined)[] = $state.raw([]);

  private readonly frame: FrameScheduler;
  private readonly memos: PageMemo[] = [];
  /** Page indexes whose drawing is older than the data: drawn in the next frame when in view. */
  private readonly stale = new Set<number>();
  /**
   * Page indexes whose only possible change is in the log body (layer content
   * edits), with the layer fields that changed since their last drawing (null:
   * not known).
   */
  private readonly bodyOnly = new Map<number, Set<string> | null>();
  /** The layer fields the data of this drawing changed in, when only layers' own fields changed. */
  private layerFields: Set<string> | null = null;
  /** Page indexes that may be out of date: drawn once the user pauses. */
  private readonly unsure = new Set<number>();
  /** Something other than a layer's own fields changed since the last drawing. */
  private dirtyAll = false;
  /** Layers whose own fields changed since the last drawing. */
  private readonly dirtyLayers = new Set<object>();
  /** Each layer's place, base and lithology as the last layout saw them. */
  private layersSeen = new Map<object, { index: number; base: number | null; lithology: string; stratigraphy: string }>();
  /** Tops of the layers as the last layout saw them (the base of the one above). */
  private topsSeen: number[] = [];
  /** The layout and legend of the last drawing, in short, to tell whether they moved. */
  private layoutText = '';
  /** What the view reported about each page's box; a page not reported counts as in view. */
  private readonly inView = new Map<number, boolean>();
  private readonly today = new Date().toISOString().slice(0, 10);
  private readonly quietMs: number;
  /** The plain copy of the borehole (see plainBorehole) and the record it copies. */
  private plain: Borehole | null = null;
  private plainSource: Borehole | null = null;
  private measureKey = '';
  private measure: Measure | null = null;
  private legendItems: LegendItem[] = [];
  private lastChange = 0;
  private catchUp: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly input: () => SheetsInput,
    private readonly context: MeasureContext | null,
    options: SheetsDrawingOptions = {},
  ) {
    this.frame = frameScheduler(() => this.draw(false), options.frames);
    this.quietMs = options.quietMs ?? QUIET_MS;
  }

  /**
   * The data changed: `what` is the object whose own entries changed, when
   * known. The pages in view that it touches are drawn next frame.
   */
  changed(what?: object): void {
    this.lastChange = Date.now();
    // A layer the last layout saw; a new one changes the list, and so everything.
    if (what !== undefined && this.layersSeen.has(what)) this.dirtyLayers.add(what);
    else this.dirtyAll = true;
    this.frame.request();
  }

  private get dirty(): boolean {
    return this.dirtyAll || this.dirtyLayers.size > 0;
  }

  /** The view reports whether a page's box is in view; a page that comes into view out of date is drawn. */
  setInView(index: number, seen: boolean): void {
    this.inView.set(index, seen);
    if (seen && (this.stale.has(index) || this.dirty)) this.frame.request();
  }

  /** Draws everything out of date now (printing, export, a click on the sheet); true when anything was drawn. */
  finish(): boolean {
    const pending = this.frame.finish();
    if (!this.dirty && this.stale.size === 0 && this.unsure.size === 0) return pending;
    this.draw(true);
    return true;
  }

  get pending(): boolean {
    return this.frame.pending || this.dirty || this.stale.size > 0 || this.unsure.size > 0;
  }

  dispose(): void {
    this.frame.dispose();
    if (this.catchUp !== null) clearTimeout(this.catchUp);
    this.catchUp = null;
  }

  private draw(all: boolean, only: number | null = null): void {
    untrack(() => {
      const input = this.input();
      const { options } = input;
      if (!input.fontsReady) return;
      const borehole = this.plainBorehole(input.borehole);
      // A new layout (other options, paper, page count, faces) is drawn whole at once.
      if (this.dirty && this.relayout(input, borehole)) all = true;
      const layout = this.layout;
      if (!layout || !this.measure) return;
      let drawings = this.drawings;
      if (drawings.length !== layout.pages.length) drawings = drawings.slice(0, layout.pages.length);
      for (const page of layout.pages) {
        const i = page.index;
        if (only !== null) {
          if (i !== only) continue;
        } else if (all) {
          if (!this.stale.has(i) && !this.unsure.has(i)) continue;
        } else if (!this.stale.has(i) || (this.inView.get(i) === false && drawings[i] !== undefined)) continue;
        const memo = (this.memos[i] ??= new PageMemo());
        const drawing = drawPage(
          {
            borehole, site: input.site, o: options, g: layout, page, measure: this.measure,
            legendItems: this.legendItems, selectedLayerId: input.selectedLayerId,
            selectable: input.selectable, today: this.today,
          },
          memo,
          this.bodyOnly.has(i),
          this.bodyOnly.get(i) ?? null,
        );
        this.bodyOnly.delete(i);
        if (drawings[i] !== drawing) {
          if (drawings === this.drawings) drawings = drawings.slice();
          drawings[i] = drawing;
        }
        this.stale.delete(i);
        this.unsure.delete(i);
      }
      if (drawings !== this.drawings) this.drawings = drawings;
    });
    if (this.stale.size > 0 || this.unsure.size > 0) this.planCatchUp();
  }

  /**
   * Lays the log out again and sorts the pages into those to draw now and
   * those to check later; true when the layout itself changed. Edits that
   * keep every changed layer's base and lithology keep the layout and the
   * legend as they were, so they are not computed again.
   */
  private relayout(input: SheetsInput, borehole: Borehole): boolean {
    const { options } = input;
    const key = `${options.fontFamily}|${input.fontEpoch}`;
    let moved = false;
    if (!this.measure || key !== this.measureKey) {
      this.measure = createMeasure(options.fontFamily, this.context);
      this.measureKey = key;
      moved = true;
    }
    let kept = !moved && !this.dirtyAll && this.layout !== null;
    for (const layer of this.dirtyLayers) {
      const seen = this.layersSeen.get(layer);
      const l = layer as Layer;
      if (!seen || seen.base !== l.to || seen.lithology !== l.lithology) kept = false;
    }
    const layout = this.layout;
    if (kept && layout) {
      // Only the pages the changed layers lie on are drawn now. A label of
      // the stratigraphy spans a run of layers, over other pages too: those
      // are checked when the user pauses.
      let acrossPages = false;
      for (const layer of this.dirtyLayers) {
        const seen = this.layersSeen.get(layer)!;
        const stratigraphy = (layer as Layer).stratigraphy ?? '';
        if (seen.stratigraphy !== stratigraphy) acrossPages = true;
        seen.stratigraphy = stratigraphy;
      }
      for (const page of layout.pages) {
        let touched = false;
        for (const layer of this.dirtyLayers) {
          const seen = this.layersSeen.get(layer)!;
          const top = this.topsSeen[seen.index];
          const base = seen.base ?? top;
          if (Math.max(top, base) >= page.from && Math.min(top, base) <= page.to) touched = true;
        }
        const i = page.index;
        // A page still waiting for a whole drawing keeps waiting for one.
        if (!this.stale.has(i) && !this.unsure.has(i)) this.addBodyOnly(i);
        if (touched) this.stale.add(i);
        else if (acrossPages) this.unsure.add(i);
        else if (!this.stale.has(i) && !this.unsure.has(i)) this.bodyOnly.delete(i);
      }
      this.dirtyLayers.clear();
      return false;
    }

    this.legendItems = collectLegendItems(borehole, options);
    const next = layoutLog(borehole, options, this.legendItems.length);
    const text = [
      next.pageW, next.pageH, next.total, next.scale,
      next.pages.map((p) => `${p.from},${p.to},${p.bodyH},${p.legend}`).join(';'),
      this.legendItems.map((i) => `${i.key}=${i.label}`).join(';'),
    ].join('|');
    moved ||= text !== this.layoutText;
    this.stale.clear();
    this.unsure.clear();
    this.bodyOnly.clear();
    for (const page of next.pages) this.stale.add(page.index);
    this.layersSeen = new Map();
    this.topsSeen = [];
    let top = 0;
    // Keyed by the records themselves: a change names the record it changed.
    const records = input.borehole.layers;
    borehole.layers.forEach((layer, index) => {
      this.layersSeen.set(records[index], { index, base: layer.to, lithology: layer.lithology, stratigraphy: layer.stratigraphy ?? '' });
      this.topsSeen.push(top);
      top = layer.to ?? top;
    });
    this.dirtyAll = false;
    this.dirtyLayers.clear();
    this.layoutText = text;
    this.memos.length = Math.min(this.memos.length, next.pages.length);
    this.layout = next;
    return moved;
  }

  /** Marks a page for a body-only drawing, adding the fields this drawing's data changed in. */
  private addBodyOnly(i: number): void {
    const had = this.bodyOnly.has(i) ? this.bodyOnly.get(i) ?? null : new Set<string>();
    if (had === null || this.layerFields === null) this.bodyOnly.set(i, null);
    else this.bodyOnly.set(i, new Set([...had, ...this.layerFields]));
  }

  /**
   * The plain copy of the borehole that the pages are drawn from, brought up
   * to date: a layer whose own fields changed is copied again, anything else
   * copies the whole borehole. A page reads every layer several times, and a
   * plain object costs a fraction of a reactive record per read.
   */
  private plainBorehole(source: Borehole): Borehole {
    this.layerFields = null;
    if (this.dirtyAll || this.plain === null || this.plainSource !== source) {
      this.plain = $state.snapshot(source) as Borehole;
      this.plainSource = source;
    } else if (this.dirtyLayers.size > 0) {
      const layers = this.plain.layers.slice();
      const fields = new Set<string>();
      for (const layer of this.dirtyLayers) {
        const seen = this.layersSeen.get(layer);
        if (!seen) continue;
        const before = layers[seen.index] as unknown as Record<string, unknown>;
        const after = $state.snapshot(layer) as Layer;
        for (const [key, value] of Object.entries(after)) if (before[key] !== value) fields.add(key);
        for (const key of Object.keys(before)) if (!(key in after)) fields.add(key);
        layers[seen.index] = after;
      }
      this.plain = { ...this.plain, layers };
      this.layerFields = fields;
    }
    return this.plain;
  }

  /** Draws the out-of-view pages one task at a time once the data has been left alone for a moment. */
  private planCatchUp(): void {
    if (this.catchUp !== null) return;
    const wait = Math.max(0, this.lastChange + this.quietMs - Date.now());
    this.catchUp = setTimeout(() => {
      this.catchUp = null;
      if (this.frame.pending || this.dirty) return; // the frame's drawing plans again
      if (Date.now() - this.lastChange < this.quietMs) return this.planCatchUp();
      const [next] = this.stale.size > 0 ? this.stale : this.unsure;
      if (next === undefined) return;
      this.draw(false, next);
    }, wait);
  }
}
