// Fixed texts of the log sheet in its two languages, and the sheet's date form.
// The output options panel takes its Czech labels from here too, so the panel
// and the sheet name things alike.

import type { ColumnId, HeaderFieldKey, Lang } from './options';

export interface LogTexts {
  title: string;
  legend: string;
  page: string;
  printed: string;
  loggedBy: string;
  checkedBy: string;
  continued: string;
  borehole: string;
  /** Column titles of the heading band. */
  columns: Record<ColumnId, string>;
  /** Unit line under the title; only four columns have one. */
  columnUnits: Partial<Record<ColumnId, string>>;
  /** Header field labels, in header field order. */
  fields: Record<HeaderFieldKey, string>;
  /** Legend labels by sample type. */
  sample: Record<'disturbed' | 'undisturbed' | 'core' | 'water', string>;
  /** Legend labels by water level kind. */
  water: Record<'struck' | 'standing', string>;
  /** Legend labels by well element kind. */
  well: Record<'casing' | 'screen' | 'gravel' | 'bentonite' | 'cement' | 'backfill', string>;
}

export const logTexts: Readonly<Record<Lang, Readonly<LogTexts>>> = {
  cs: {
    title: 'GEOLOGICKÁ DOKUMENTACE VRTU',
    legend: 'Vysvětlivky',
    page: 'List',
    printed: 'Vytištěno',
    loggedBy: 'Dokumentoval',
    checkedBy: 'Kontroloval',
    continued: 'pokračování',
    borehole: 'Vrt',
    columns: {
      depth: 'Hloubka',
      elevation: 'Nadm. výška',
      layerBase: 'Báze vrstvy',
      lithology: 'Litologie',
      classification: 'Třída',
      description: 'Popis horniny',
      consistency: 'Konzistence / ulehlost',
      weathering: 'Zvětr.',
      stratigraphy: 'Stratigrafie',
      samples: 'Vzorky',
      water: 'HPV',
      tests: 'SPT (N)',
      core: 'Výnos / RQD',
      well: 'Vystrojení',
      remarks: 'Poznámky',
    },
    columnUnits: {
      depth: '[m]',
      elevation: '[m n. m.]',
      layerBase: '[m]',
      core: '[%]',
    },
    fields: {
      project: 'Akce',
      client: 'Objednatel',
      locality: 'Lokalita',
      purpose: 'Účel vrtu',
      coordinates: 'Souřadnice',
      elevation: 'Kóta terénu',
      dates: 'Vrtáno',
      method: 'Způsob vrtání',
      diameter: 'Průměr',
      inclination: 'Sklon',
      depth: 'Hloubka vrtu',
      contractor: 'Zhotovitel',
      driller: 'Vrtmistr',
      loggedBy: 'Dokumentoval',
      checkedBy: 'Kontroloval',
      scale: 'Měřítko',
    },
    sample: {
      disturbed: 'porušený vzorek',
      undisturbed: 'neporušený vzorek',
      core: 'vzorek jádra',
      water: 'vzorek vody',
    },
    water: {
      struck: 'naražená HPV',
      standing: 'ustálená HPV',
    },
    well: {
      casing: 'plná pažnice',
      screen: 'perforace / filtr',
      gravel: 'obsyp',
      bentonite: 'jílové těsnění',
      cement: 'cementace',
      backfill: 'zához',
    },
  },
  en: {
    title: 'BOREHOLE LOG',
    legend: 'Legend',
    page: 'Sheet',
    printed: 'Printed',
    loggedBy: 'Logged by',
    checkedBy: 'Checked by',
    continued: 'continued',
    borehole: 'Borehole',
    columns: {
      depth: 'Depth',
      elevation: 'Elevation',
      layerBase: 'Layer base',
      lithology: 'Lithology',
      classification: 'Class',
      description: 'Description',
      consistency: 'Consistency / density',
      weathering: 'Weath.',
      stratigraphy: 'Stratigraphy',
      samples: 'Samples',
      water: 'Water',
      tests: 'SPT (N)',
      core: 'Recovery / RQD',
      well: 'Well',
      remarks: 'Remarks',
    },
    columnUnits: {
      depth: '[m]',
      elevation: '[m]',
      layerBase: '[m]',
      core: '[%]',
    },
    fields: {
      project: 'Project',
      client: 'Client',
      locality: 'Location',
      purpose: 'Purpose',
      coordinates: 'Coordinates',
      elevation: 'Ground level',
      dates: 'Drilled',
      method: 'Method',
      diameter: 'Diameter',
      inclination: 'Inclination',
      depth: 'Final depth',
      contractor: 'Contractor',
      driller: 'Driller',
      loggedBy: 'Logged by',
      checkedBy: 'Checked by',
      scale: 'Scale',
    },
    sample: {
      disturbed: 'disturbed sample',
      undisturbed: 'undisturbed sample',
      core: 'core sample',
      water: 'water sample',
    },
    water: {
      struck: 'water strike',
      standing: 'standing water level',
    },
    well: {
      casing: 'plain casing',
      screen: 'screen',
      gravel: 'gravel pack',
      bentonite: 'bentonite seal',
      cement: 'cement grout',
      backfill: 'backfill',
    },
  },
};

/** The text table of a sheet language; anything but "en" is Czech. */
export function sheetTexts(lang: string): Readonly<LogTexts> {
  return lang === 'en' ? logTexts.en : logTexts.cs;
}

const ISO_DATE = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/;

/**
 * A sheet date: ISO calendar dates become "12. 10. 2026" except on an English
 * sheet. Any other text comes back unchanged; the calendar is not consulted.
 */
export function formatLogDate(date: string, lang: string = 'cs'): string {
  if (lang === 'en') return date;
  const m = ISO_DATE.exec(date);
  if (!m) return date;
  return `${Number(m[3])}. ${Number(m[2])}. ${m[1]}`;
}
