// The SVG export file: every rendered page of a borehole's sheets, without
// their screen-only elements, stacked 10 mm apart in one SVG document that
// any viewer draws at true size without the interface's style sheets.
import type { Borehole, Site } from '../../records/records';
import { paperSize } from '../../sheet/geometry';
import type { OutputOptions } from '../../sheet/options';
import { safeFileName, saveTextFile } from './files';

const SVG_NS = 'http://www.w3.org/2000/svg';
export const PAGE_GAP_MM = 10;

/**
 * Namespace declarations set as plain attributes would be written a second
 * time next to the ones the serializer derives from the elements themselves.
 */
function dropPlainNamespaceAttributes(root: Element): void {
  for (const el of [root, ...root.querySelectorAll('*')]) {
    for (const attr of [...el.attributes]) {
      if (attr.namespaceURI === null && (attr.name === 'xmlns' || attr.name.startsWith('xmlns:'))) {
        el.removeAttributeNode(attr);
      }
    }
  }
}

/** The framework's placeholder comments mean nothing outside the interface. */
function dropComments(node: Node): void {
  for (const child of [...node.childNodes]) {
    if (child.nodeType === child.COMMENT_NODE) child.remove();
    else dropComments(child);
  }
}

/**
 * Turns a copied page into a drawing that stands on its own. On screen the
 * page's "210mm" size is overridden by the sheet box; inside the file's
 * millimetre viewBox it would mean 210 × 96 / 25.4 user units, so the copy is
 * sized in user units and its own viewBox keeps one unit per millimetre.
 */
function standalonePage(copy: Element, w: number, h: number): void {
  for (const el of copy.querySelectorAll('.ui')) el.remove();
  dropPlainNamespaceAttributes(copy);
  dropComments(copy);
  copy.setAttribute('width', String(w));
  copy.setAttribute('height', String(h));
}

function pagesOf(container: ParentNode): Element[] {
  return [...container.querySelectorAll('.log-page')].filter((el) => el.namespaceURI === SVG_NS);
}

/** The document text, or null when the container holds no page. */
export function svgDocument(container: ParentNode | null | undefined, options: Pick<OutputOptions, 'paper' | 'orientation'>): string | null {
  const pages = container ? pagesOf(container) : [];
  if (pages.length === 0) return null;
  const { w, h } = paperSize(options);
  // XML serialisation (not outerHTML) so the result is well-formed XML with
  // every text escaped, whatever the records hold.
  const serializer = new XMLSerializer();
  const parts = pages.map((page, i) => {
    const copy = page.cloneNode(true) as Element;
    standalonePage(copy, w, h);
    const markup = serializer.serializeToString(copy);
    return markup.replace('<svg ', `<svg x="0" y="${i * (h + PAGE_GAP_MM)}" `);
  });
  const height = pages.length * h + (pages.length - 1) * PAGE_GAP_MM;
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<svg xmlns="${SVG_NS}" viewBox="0 0 ${w} ${height}" width="${w}mm" height="${height}mm">`,
    ...parts,
    '</svg>',
    '',
  ].join('\n');
}

/** The file name of a borehole's sheets without its extension: "{code}_{name}", the SVG file's and the PDF's. */
export function sheetFileStem(site: Pick<Site, 'code' | 'name'>, borehole: Pick<Borehole, 'name'>): string {
  return `${safeFileName(site.code || site.name)}_${safeFileName(borehole.name)}`;
}

export function svgFileName(site: Pick<Site, 'code' | 'name'>, borehole: Pick<Borehole, 'name'>): string {
  return `${sheetFileStem(site, borehole)}.svg`;
}

/** Writes the sheets as one SVG file; false when there is no page or the user cancelled. */
export async function exportSvg(
  container: ParentNode | null | undefined,
  options: OutputOptions,
  site: Site,
  borehole: Borehole,
): Promise<boolean> {
  const text = svgDocument(container, options);
  if (text === null) return false;
  return saveTextFile(svgFileName(site, borehole), text, 'svg', 'Obrázek SVG');
}
