// The program's message catalogues for the browser page: reads po/<language>.po files and
// writes one script, catalogue.js, with CATALOGUE[language][English] = translation for every
// translated, not fuzzy message of the given sources (those whose words the module hands the
// page), so that the page shows them in the translators' own words.
// Usage: node web_catalogue.js OUTPUT SOURCES FILE.po..., SOURCES a comma-separated list.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

// A quoted string of a .po file, its C escapes undone.
function unquote(quoted) {
  const ESCAPES = { n: '\n', t: '\t', '"': '"', '\\': '\\', a: '\x07', r: '\r' };
  return quoted.slice(1, -1).replace(/\\(.)/g, (all, c) => {
    if (!(c in ESCAPES)) throw new Error(`unknown escape ${all}`);
    return ESCAPES[c];
  });
}

// The messages of one .po file from the sources named: an entry is a block of lines up to a
// blank line, its sources on "#:" lines; its msgid and msgstr each run on over the quoted
// lines after them.
function messages(text, sources) {
  const result = {};
  for (const block of text.split(/\n\s*\n/)) {
    const fields = {};
    let current = null;
    let fuzzy = false;
    let wanted = false;
    for (const line of block.split('\n')) {
      if (/^#,.*\bfuzzy\b/.test(line)) fuzzy = true;
      if (line.startsWith('#: ')) wanted ||= line.slice(3).split(' ').some((place) => sources.includes(place.replace(/:\d+$/, '')));
      const start = /^(msgid|msgstr|msgctxt|msgid_plural|msgstr\[\d+\]) (".*")$/.exec(line);
      if (start) {
        current = start[1];
        fields[current] = unquote(start[2]);
      } else if (/^".*"$/.test(line) && current) {
        fields[current] += unquote(line);
      } else if (!line.startsWith('#') && line.trim()) {
        throw new Error(`cannot read the line ${JSON.stringify(line)}`);
      }
    }
    // The header (an empty msgid), plurals and messages in a context are none the page shows.
    if (!wanted || !fields.msgid || fuzzy || !fields.msgstr || 'msgctxt' in fields || 'msgid_plural' in fields) continue;
    result[fields.msgid] = fields.msgstr;
  }
  return result;
}

const [output, sources, ...files] = process.argv.slice(2);
const catalogue = {};
for (const file of files) catalogue[path.basename(file, '.po')] = messages(fs.readFileSync(file, 'utf8'), sources.split(','));
fs.writeFileSync(output, "// Made from the program's message catalogues at build time.\n'use strict';\n" +
  `const CATALOGUE = ${JSON.stringify(catalogue)};\n`);
