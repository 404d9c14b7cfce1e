// Sheet output options: the one options record shared by every borehole, the
// column catalogue, the built-in templates and the merge of stored options
// over the current defaults. Every function returns fresh objects, so no
// caller can alter the defaults or a built-in template.

export type Lang = 'cs' | 'en';
export type Paper = 'A4' | 'A3';
export type Orientation = 'portrait' | 'landscape';
export type FontFamily = 'sans' | 'condensed' | 'serif';
export type ColorMode = 'color' | 'bw';
export type BoundaryLines = 'full' | 'graphic' | 'none';
export type LegendPlacement = 'page' | 'last' | 'none';

/** The fifteen column ids in catalogue order. */
export const columnIds = [
  'depth',
  'elevation',
  'layerBase',
  'lithology',
  'classification',
  'description',
  'consistency',
  'weathering',
  'stratigraphy',
  'samples',
  'water',
  'tests',
  'core',
  'well',
  'remarks',
] as const;

export type ColumnId = (typeof columnIds)[number];

/**
 * The column catalogue: every column id in catalogue order with its default
 * width in mm. The description's 0 is a marker: its width always comes from
 * the layout (the remaining room, at least 30 mm).
 */
export const columnDefaultWidths: Readonly<Record<ColumnId, number>> = Object.freeze({
  depth: 11,
  elevation: 12,
  layerBase: 13,
  lithology: 16,
  classification: 12,
  description: 0,
  consistency: 14,
  weathering: 9,
  stratigraphy: 16,
  samples: 13,
  water: 8,
  tests: 20,
  core: 16,
  well: 14,
  remarks: 22,
});

export function isColumnId(id: unknown): id is ColumnId {
  return typeof id === 'string' && Object.prototype.hasOwnProperty.call(columnDefaultWidths, id);
}

export interface ColumnSetting {
  /**
   * A catalogue column id. Stored options from elsewhere may hold ids outside
   * the catalogue (they survive the merge); renderers should skip entries for
   * which `isColumnId` is false.
   */
  id: ColumnId;
  on: boolean;
  /** Nominal width in mm; the layout scales it to the page. */
  width: number;
}

/** The sixteen header field keys, in the order the header block shows them. */
export const headerFieldKeys = [
  'project',
  'client',
  'locality',
  'purpose',
  'coordinates',
  'elevation',
  'dates',
  'method',
  'diameter',
  'inclination',
  'depth',
  'contractor',
  'driller',
  'loggedBy',
  'checkedBy',
  'scale',
] as const;

export type HeaderFieldKey = (typeof headerFieldKeys)[number];

/** Header field flags; key order is meaningful (it is the display order). */
export type HeaderFields = Record<HeaderFieldKey, boolean>;

export interface HeaderOptions {
  show: boolean;
  /** First line of the header block. */
  company: string;
  /** Empty means the language's default title. */
  title: string;
  fields: HeaderFields;
}

export interface FooterOptions {
  note: string;
  pageNumbers: boolean;
  printDate: boolean;
  signatures: boolean;
}

export interface OutputOptions {
  lang: Lang;
  paper: Paper;
  orientation: Orientation;
  /** 0 means automatic, else the N of 1 : N. */
  scale: number;
  /** mm on all four sides. */
  margin: number;
  /** Base font size in mm. */
  fontSize: number;
  fontFamily: FontFamily;
  colorMode: ColorMode;
  columns: ColumnSetting[];
  header: HeaderOptions;
  /** 0 means automatic tick step, else the step in metres. */
  depthTicks: number;
  gridLines: boolean;
  boundaryLines: BoundaryLines;
  boundaryDepth: boolean;
  boundaryElevation: boolean;
  descriptionLeaders: boolean;
  /** Blow count at the right edge of the SPT graph. */
  testsMax: number;
  coreShowRqd: boolean;
  legend: LegendPlacement;
  legendSymbols: boolean;
  footer: FooterOptions;
}

export interface Template {
  name: string;
  /** Present (and true) only on built-in templates. */
  builtIn?: boolean;
  options: OutputOptions;
}

/** All fifteen catalogue columns in catalogue order, on exactly when listed. */
export function makeColumns(on: readonly string[]): ColumnSetting[] {
  const wanted = new Set(on);
  return columnIds.map((id) => ({ id, on: wanted.has(id), width: columnDefaultWidths[id] }));
}

/** A header field map with every key set to the same flag. */
export function headerFieldFlags(value: boolean): HeaderFields {
  const fields = {} as HeaderFields;
  for (const key of headerFieldKeys) fields[key] = value;
  return fields;
}

const defaultColumnsOn: readonly ColumnId[] = [
  'depth',
  'elevation',
  'layerBase',
  'lithology',
  'classification',
  'description',
  'stratigraphy',
  'samples',
  'water',
];

export function defaultOptions(): OutputOptions {
  const fields = headerFieldFlags(true);
  fields.inclination = false;
  fields.contractor = false;
  return {
    lang: 'cs',
    paper: 'A4',
    orientation: 'portrait',
    scale: 100,
    margin: 10,
    fontSize: 2.5,
    fontFamily: 'sans',
    colorMode: 'color',
    columns: makeColumns(defaultColumnsOn),
    header: { show: true, company: 'Zemvik s.r.o.', title: '', fields },
    depthTicks: 0,
    gridLines: false,
    boundaryLines: 'full',
    boundaryDepth: true,
    boundaryElevation: false,
    descriptionLeaders: true,
    testsMax: 50,
    coreShowRqd: true,
    legend: 'page',
    legendSymbols: true,
    footer: { note: '', pageNumbers: true, printDate: true, signatures: true },
  };
}

/** The five built-in templates, built anew on every call. */
export function builtInTemplates(): Template[] {
  const make = (name: string, change: (o: OutputOptions) => void): Template => {
    const options = defaultOptions();
    change(options);
    return { name, builtIn: true, options };
  };
  return [
    make('Inženýrská geologie (IG)', () => {}),
    make('Skalní jádro', (o) => {
      o.columns = makeColumns([
        'depth', 'elevation', 'layerBase', 'lithology', 'description', 'weathering', 'samples', 'water', 'core',
      ]);
      o.scale = 50;
    }),
    make('Geotechnika s SPT', (o) => {
      o.columns = makeColumns([
        'depth', 'layerBase', 'lithology', 'classification', 'description', 'consistency', 'samples', 'water', 'tests',
      ]);
    }),
    make('Hydrogeologický vrt (HG)', (o) => {
      o.columns = makeColumns([
        'depth', 'elevation', 'layerBase', 'lithology', 'description', 'stratigraphy', 'water', 'well',
      ]);
      o.legend = 'last';
    }),
    make('Jednoduchý (grafika + popis)', (o) => {
      o.columns = makeColumns(['depth', 'lithology', 'description']);
      const fields = headerFieldFlags(false);
      for (const key of ['project', 'coordinates', 'elevation', 'dates', 'depth'] as const) fields[key] = true;
      o.header.fields = fields;
      o.legend = 'none';
      o.footer.signatures = false;
    }),
  ];
}

/** Whether the name (blanks at its ends aside) is a built-in template's, which stays its own. */
export function isBuiltInTemplateName(name: string): boolean {
  const trimmed = name.trim();
  return builtInTemplates().some((t) => t.name === trimmed);
}

type Loose = Record<string, unknown>;

function isRecord(v: unknown): v is Loose {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The base's keys overridden key by key by the stored record's; further stored keys follow. */
function mergeKeys<T extends object>(base: T, stored: unknown): T {
  return isRecord(stored) ? ({ ...base, ...stored } as T) : base;
}

/**
 * Stored or template options merged over the defaults into a complete,
 * current options record. Values are not validated; keys the defaults lack
 * survive, so options written by another version are saved again intact.
 * The input should be a fresh value: the result may share its lists.
 */
export function normalizeOptions(stored: unknown): OutputOptions {
  const base = defaultOptions();
  const src: Loose = isRecord(stored) ? stored : {};
  // Spreading keeps the base's key order, then appends keys only stored has.
  const result = { ...base, ...src } as OutputOptions;

  const storedHeader = src.header;
  const header = mergeKeys(base.header, storedHeader);
  header.fields = mergeKeys(base.header.fields, isRecord(storedHeader) ? storedHeader.fields : undefined);
  result.header = header;

  result.footer = mergeKeys(base.footer, src.footer);

  const columns: ColumnSetting[] = Array.isArray(src.columns) ? src.columns : base.columns;
  const present = new Set(columns.map((c) => (isRecord(c) ? c.id : undefined)));
  for (const id of columnIds) {
    if (!present.has(id)) columns.push({ id, on: false, width: columnDefaultWidths[id] });
  }
  result.columns = columns;
  return result;
}
