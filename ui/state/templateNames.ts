import { builtInTemplates, isBuiltInTemplateName } from '../sheet/options';
import type { Template } from '../sheet/options';

/**
 * The stored user templates with every name usable: template lists and
 * applying are keyed by name, so a user template named like a built-in one
 * (older data) or like an earlier user template could never be reached.
 * Such a template gets the first free name "{name} (2)", "(3)", …; a name is
 * free when no built-in template, no stored template and no renamed one has it.
 */
export function withReachableTemplateNames(templates: Template[]): Template[] {
  const stored = new Set(templates.map((t) => t.name.trim()));
  const builtIn = new Set(builtInTemplates().map((t) => t.name));
  const used = new Set<string>();
  return templates.map((template) => {
    const name = template.name.trim();
    if (!isBuiltInTemplateName(name) && !used.has(name)) {
      used.add(name);
      return template;
    }
    let n = 2;
    const candidate = () => `${name} (${n})`;
    while (builtIn.has(candidate()) || stored.has(candidate()) || used.has(candidate())) n++;
    used.add(candidate());
    return { ...template, name: candidate() };
  });
}
