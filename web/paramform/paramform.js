// The parameter form: reads a program's ParamInfo XML document or its JSON
// help document, shows one field per option, and writes the parameter file
// and the command line that the program reads back. Every text that comes
// from a document goes into the page as text, never as markup.
(function () {
  'use strict';

  // ---------------------------------------------------------------- bytes

  // Programs write their texts as bytes; the ParamInfo declaration names
  // ISO-8859-1 whatever they hold. UTF-8 is taken when the bytes are valid
  // UTF-8, Latin-1 otherwise, and the parameter file is written back in the
  // same encoding so that every byte arrives as the program wrote it.
  function decodeBytes(bytes) {
    let start = 0;
    if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) start = 3;
    const body = bytes.subarray(start);
    try {
      return { text: new TextDecoder('utf-8', { fatal: true }).decode(body), encoding: 'utf-8' };
    } catch (e) {
      let text = '';
      for (let i = 0; i < body.length; i += 8192) {
        text += String.fromCharCode.apply(null, body.subarray(i, i + 8192));
      }
      return { text: text, encoding: 'latin-1' };
    }
  }

  function encodeText(text, encoding) {
    if (encoding === 'latin-1' && !/[^\u0000-\u00ff]/.test(text)) {
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return bytes;
    }
    return new TextEncoder().encode(text);
  }

  function base64Bytes(text) {
    const raw = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // ------------------------------------------------------------ XML reader

  // A small reader for the documents the options subsystem writes. It takes
  // texts as the writer leaves them (control characters, bytes of any
  // encoding, CDATA sections split around "]]>"), which a strict XML parser
  // refuses, and still reads documents that escape with entities.
  function decodeEntities(text) {
    return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, function (all, name) {
      switch (name) {
        case 'lt': return '<';
        case 'gt': return '>';
        case 'amp': return '&';
        case 'quot': return '"';
        case 'apos': return "'";
        default: {
          const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
          return code <= 0x10ffff ? String.fromCodePoint(code) : all;
        }
      }
    });
  }

  function parseXml(text) {
    const top = { name: '#document', attrs: {}, children: [], text: '' };
    const stack = [top];
    let i = 0;
    const need = function (at, what) {
      if (at < 0) throw new Error('the document ends inside ' + what);
      return at;
    };
    while (i < text.length) {
      const lt = text.indexOf('<', i);
      const current = stack[stack.length - 1];
      if (lt < 0) {
        current.text += decodeEntities(text.slice(i));
        break;
      }
      if (lt > i) current.text += decodeEntities(text.slice(i, lt));
      if (text.startsWith('<![CDATA[', lt)) {
        const end = need(text.indexOf(']]>', lt + 9), 'a CDATA section');
        current.text += text.slice(lt + 9, end);
        i = end + 3;
      } else if (text.startsWith('\x3c!--', lt)) {
        i = need(text.indexOf('-->', lt + 4), 'a comment') + 3;
      } else if (text.startsWith('<?', lt)) {
        i = need(text.indexOf('?>', lt + 2), 'a declaration') + 2;
      } else if (text.startsWith('<!', lt)) {
        i = need(text.indexOf('>', lt + 2), 'a declaration') + 1;
      } else if (text.startsWith('</', lt)) {
        const end = need(text.indexOf('>', lt + 2), 'an end tag');
        const name = text.slice(lt + 2, end).trim().split(/\s+/)[0];
        if (stack.length === 1) throw new Error('</' + name + '> closes no element');
        const open = stack.pop();
        if (open.name !== name) throw new Error('</' + name + '> closes <' + open.name + '>');
        i = end + 1;
      } else {
        const end = need(text.indexOf('>', lt + 1), 'a start tag');
        let inner = text.slice(lt + 1, end);
        const empty = inner.endsWith('/');
        if (empty) inner = inner.slice(0, -1);
        const name = /^[^\s]*/.exec(inner)[0];
        const attrs = {};
        const attrRe = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
        let m;
        while ((m = attrRe.exec(inner.slice(name.length))) !== null) {
          attrs[m[1]] = decodeEntities(m[2] !== undefined ? m[2] : m[3]);
        }
        const element = { name: name, attrs: attrs, children: [], text: '' };
        current.children.push(element);
        if (!empty) stack.push(element);
        i = end + 1;
      }
    }
    if (stack.length > 1) throw new Error('<' + stack[stack.length - 1].name + '> is never closed');
    const roots = top.children;
    if (roots.length !== 1) throw new Error('it has ' + roots.length + ' top elements, not one');
    return roots[0];
  }

  function child(element, name) {
    if (!element) return null;
    for (const c of element.children) if (c.name === name) return c;
    return null;
  }

  function children(element, name) {
    return element ? element.children.filter(function (c) { return c.name === name; }) : [];
  }

  // ------------------------------------------------------ the two documents

  // Options that steer the program rather than its work, and those that
  // cannot stand in a parameter file, are left out of the form.
  const CLO_BUILTINS = ['help', 'version', 'dump_options', 'dump_options_paramfile',
    'dump_options_xmlfile'];
  const ARGPAR_BUILTINS = ['help', 'version', 'parfile'];
  const CLO_TYPES = ['boolean', 'int', 'int64', 'float', 'double', 'string', 'ifile', 'ofile'];

  function readParamInfo(root) {
    if (root.name !== 'paramInfo') throw new Error('its top element is <' + root.name + '>');
    const optionsElement = child(root, 'options');
    if (!optionsElement) throw new Error('it has no <options> element');
    const meta = child(root, 'programMetaData');
    const metadata = [];
    let parName = 'par';
    let hasParFile = true;
    const required = new Set();
    for (const entry of meta ? meta.children : []) {
      if (entry.name === 'parFileOptionName') parName = entry.text || 'par';
      else if (entry.name === 'hasParFile') hasParFile = entry.text.trim() !== 'false';
      // Written by programs whose options must be given (the C++ interface).
      else if (entry.name === 'requiredOptions') entry.text.split(',').forEach(function (k) { required.add(k.trim()); });
      else metadata.push([entry.name, entry.text]);
    }
    const options = [];
    for (const o of children(optionsElement, 'option')) {
      const type = o.attrs.type || 'string';
      const name = child(o, 'name') ? child(o, 'name').text : '';
      const position = child(o, 'position') ? parseInt(child(o, 'position').text, 10) : -1;
      if (type === 'helpString' || type === 'position' || position >= 0) continue;
      if (CLO_BUILTINS.indexOf(name) >= 0 || name === parName || name === '') continue;
      const valueElement = child(o, 'value');
      const defaultElement = child(o, 'default');
      const sourceElement = child(o, 'source');
      options.push({
        name: name,
        type: CLO_TYPES.indexOf(type) >= 0 ? type : 'string',
        typeLabel: type,
        defaultText: defaultElement ? defaultElement.text : null,
        initialText: valueElement ? valueElement.text : '',
        source: sourceElement ? sourceElement.text : '',
        aliases: children(child(o, 'aliases'), 'alias').map(function (a) { return a.text; }),
        validValues: children(child(o, 'validValues'), 'validValue').map(function (v) {
          return {
            value: child(v, 'value') ? child(v, 'value').text : '',
            description: child(v, 'description') ? child(v, 'description').text : ''
          };
        }),
        description: child(o, 'description') ? child(o, 'description').text : '',
        doc: '',
        required: required.has(name),
        properties: []
      });
    }
    return {
      kind: 'paraminfo',
      name: null,
      metadata: metadata,
      parName: hasParFile ? parName : null,
      texts: {},
      options: options
    };
  }

  function readJsonHelp(doc) {
    if (doc === null || typeof doc !== 'object' || Array.isArray(doc)) {
      throw new Error('it is not a JSON object');
    }
    const program = doc.program;
    if (program === null || typeof program !== 'object' || typeof program.name !== 'string') {
      throw new Error('it has no "program" object with a "name"');
    }
    if (!Array.isArray(doc.options)) throw new Error('it has no "options" array');
    const known = ['name', 'arg', 'description', 'doc', 'aliases', 'validValues'];
    const text = function (v) { return typeof v === 'string' ? v : v === undefined ? '' : JSON.stringify(v); };
    const options = [];
    for (const o of doc.options) {
      if (o === null || typeof o !== 'object' || typeof o.name !== 'string') continue;
      if (ARGPAR_BUILTINS.indexOf(o.name) >= 0 || o.name === '' || o.name.indexOf('=') >= 0) continue;
      const arg = typeof o.arg === 'string' ? o.arg : 'ARG';
      const properties = [];
      for (const key of Object.keys(o)) {
        if (known.indexOf(key) < 0) properties.push([key, text(o[key])]);
      }
      const def = Object.prototype.hasOwnProperty.call(o, 'default') ? text(o['default']) : null;
      options.push({
        name: o.name,
        type: arg === 'INT' ? 'INT' : arg === 'DBL' ? 'DBL' : 'text',
        typeLabel: arg,
        defaultText: def,
        initialText: def !== null ? def : '',
        source: '',
        aliases: Array.isArray(o.aliases) ? o.aliases.map(text) : [],
        validValues: Array.isArray(o.validValues) ? o.validValues.map(function (v) {
          return v !== null && typeof v === 'object'
            ? { value: text(v.value), description: text(v.description) }
            : { value: text(v), description: '' };
        }) : [],
        description: text(o.description),
        doc: text(o.doc),
        properties: properties
      });
    }
    return {
      kind: 'json',
      name: program.name,
      metadata: [],
      parName: 'parfile',
      texts: {
        args: text(program.args),
        preDoc: text(program.pre_doc),
        helpExtra: text(program.help_extra),
        postDoc: text(doc.post_doc)
      },
      options: options
    };
  }

  // Reads either document from its text; throws with the reason it is not one.
  function readDocument(text) {
    const body = text.replace(/^\s+/, '');
    if (body.startsWith('{')) {
      let doc;
      try {
        doc = JSON.parse(body);
      } catch (e) {
        throw new Error('it is not valid JSON (' + e.message + ')');
      }
      return readJsonHelp(doc);
    }
    if (body.startsWith('<')) return readParamInfo(parseXml(body));
    throw new Error('it is neither XML nor JSON');
  }

  // --------------------------------------------- what the programs accept

  const C_SPACE = ' \t\n\v\f\r';

  function skipSpace(s) {
    let i = 0;
    while (i < s.length && C_SPACE.indexOf(s[i]) >= 0) ++i;
    return i;
  }

  // strtoll in base 0 over the whole text, as both option handlers convert:
  // an optional sign, then 0x hexadecimal, a leading 0 octal, or decimal.
  function checkInteger(s) {
    let i = skipSpace(s);
    let negative = false;
    if (s[i] === '+' || s[i] === '-') negative = s[i++] === '-';
    let base = 10;
    if (s[i] === '0' && (s[i + 1] === 'x' || s[i + 1] === 'X') && /[0-9a-fA-F]/.test(s[i + 2] || '')) {
      base = 16;
      i += 2;
    } else if (s[i] === '0') {
      base = 8;
    }
    const digit = base === 16 ? /[0-9a-fA-F]/ : base === 8 ? /[0-7]/ : /[0-9]/;
    const start = i;
    while (i < s.length && digit.test(s[i])) ++i;
    if (i === start) return { ok: false, why: 'no digits' };
    if (i < s.length) return { ok: false, why: 'rest', rest: s.slice(i), read: s.slice(0, i) };
    const digits = s.slice(start, i);
    let value = BigInt((base === 16 ? '0x' : base === 8 ? '0o' : '') + digits);
    if (negative) value = -value;
    if (value > 9223372036854775807n || value < -9223372036854775808n) return { ok: false, why: 'range' };
    return { ok: true };
  }

  const REAL = new RegExp('^([+-]?)(?:(inf(?:inity)?)|(nan(?:\\([0-9a-z_]*\\))?)|' +
    '0x((?:[0-9a-f]+(?:\\.[0-9a-f]*)?|\\.[0-9a-f]+))(?:p([+-]?[0-9]+))?|' +
    '((?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))(?:e([+-]?[0-9]+))?)$', 'i');
  const DBL_MIN = 2.2250738585072014e-308;

  function bitLength(n) {
    return n === 0n ? 0 : n.toString(2).length;
  }

  // An exponent as a number, clamped far beyond any double so that huge
  // spellings cannot make the exact arithmetic below huge as well.
  function exponentOf(text) {
    if (text === undefined) return 0;
    const v = parseInt(text, 10);
    return Math.max(-1e7, Math.min(1e7, isFinite(v) ? v : (text[0] === '-' ? -1e7 : 1e7)));
  }

  // strtod over the whole text, with its range errors: glibc reports an
  // overflow, and an underflow whenever the result is tiny (below the
  // smallest normal double once rounded to 53 bits) and inexact. The why of
  // an underflow says what strtod returned: 'underflow' for 0, 'tiny' for a
  // subnormal (or the smallest normal, rounded up).
  function checkReal(s) {
    const m = REAL.exec(s.slice(skipSpace(s)));
    if (!m) return { ok: false, why: 'syntax' };
    if (m[2] !== undefined || m[3] !== undefined) return { ok: true };
    if (m[4] !== undefined) return checkHexReal(m[4], exponentOf(m[5]));
    const mantissa = m[6];
    const r = Math.abs(Number(mantissa + (m[7] !== undefined ? 'e' + m[7] : '')));
    if (r === Infinity) return { ok: false, why: 'overflow' };
    if (r > DBL_MIN) return { ok: true };
    const point = mantissa.indexOf('.');
    const digits = mantissa.replace('.', '');
    const d = BigInt(digits);
    if (d === 0n) return { ok: true };
    if (r === 0) return { ok: false, why: 'underflow' };
    const k = BigInt((point < 0 ? 0 : mantissa.length - point - 1) - exponentOf(m[7]));
    if (k <= 0n) return { ok: true };
    const tenK = 10n ** k;
    if (r < DBL_MIN) {
      const units = BigInt(r / Number.MIN_VALUE);  // r is a whole number of 2^-1074
      return d * (1n << 1074n) === units * tenK ? { ok: true } : { ok: false, why: 'tiny' };
    }
    // Rounded up to the smallest normal: tiny when below 2^-1022 - 2^-1076.
    return d * (1n << 1076n) < ((1n << 54n) - 1n) * tenK ? { ok: false, why: 'tiny' } : { ok: true };
  }

  function checkHexReal(mantissa, exponent) {
    const point = mantissa.indexOf('.');
    const h = BigInt('0x0' + mantissa.replace('.', ''));
    if (h === 0n) return { ok: true };
    const e = exponent - 4 * (point < 0 ? 0 : mantissa.length - point - 1);
    const length = bitLength(h);
    let top = length - 1 + e;  // exponent of the leading bit
    if (top > 1100) return { ok: false, why: 'overflow' };
    if (top < -1200) return { ok: false, why: 'underflow' };
    if (length > 53) {
      const drop = BigInt(length - 53);
      let q = h >> drop;
      const rest = h - (q << drop);
      const half = 1n << (drop - 1n);
      if (rest > half || (rest === half && (q & 1n) === 1n)) q += 1n;
      if (bitLength(q) > 53) ++top;
    }
    if (top > 1023) return { ok: false, why: 'overflow' };
    if (top >= -1022) return { ok: true };
    const below = -1074 - e;  // bits beneath the smallest subnormal
    if (below <= 0) return { ok: true };
    // Below the smallest subnormal: rounded up to it above half of it, else
    // (the tie going to the even 0) down to 0.
    if (below >= length) return { ok: false, why: h > (1n << BigInt(below - 1)) ? 'tiny' : 'underflow' };
    return (h & ((1n << BigInt(below)) - 1n)) === 0n ? { ok: true } : { ok: false, why: 'tiny' };
  }

  // The options subsystem takes strtod's result unless it is out of range
  // and 0 or infinite: a subnormal is a value.
  function checkCloReal(s) {
    const result = checkReal(s);
    return result.why === 'tiny' ? { ok: true } : result;
  }

  const BOOLEAN_WORDS = { '0': false, f: false, 'false': false, n: false, no: false, off: false,
    '1': true, t: true, 'true': true, y: true, yes: true, on: true };

  function asciiLower(s) {
    return s.replace(/[A-Z]/g, function (c) { return String.fromCharCode(c.charCodeAt(0) + 32); });
  }

  function booleanMeaning(text) {
    if (text === null) return false;
    const tokens = splitTokens(text);
    if (tokens.length !== 1) return false;
    return BOOLEAN_WORDS[asciiLower(tokens[0])] === true;
  }

  // The options subsystem splits every value at these characters.
  function splitTokens(text) {
    return text.split(/[ \t,:[\]()"]+/).filter(function (t) { return t !== ''; });
  }

  // A $ reference that the options subsystem replaces when the variable is set.
  function findReference(text) {
    for (let i = text.indexOf('$'); i >= 0; i = text.indexOf('$', i + 1)) {
      let j = i + 1;
      if (text[j] === '(' || text[j] === '{') ++j;
      let k = j;
      while (k < text.length && /[A-Za-z0-9_]/.test(text[k])) ++k;
      if (k > j) return text.slice(i, text[k] === ')' || text[k] === '}' ? k + 1 : k);
    }
    return null;
  }

  const CLO_NUMBER = {
    int: { word: 'integer', getter: 'clo_getOptionInt', check: checkInteger },
    int64: { word: 'integer', getter: 'clo_getOptionInt', check: checkInteger },
    float: { word: 'float', getter: 'clo_getOptionFloat', check: checkCloReal },
    double: { word: 'double', getter: 'clo_getOptionDouble', check: checkCloReal }
  };

  function numberReason(token, result, integer) {
    const shown = JSON.stringify(token);
    if (result.why === 'range') return shown + ' is beyond the 64-bit integer range.';
    if (result.why === 'overflow') return shown + ' is beyond the range of a double.';
    if (result.why === 'underflow' || result.why === 'tiny') return shown + ' is too small for a double: it underflows.';
    if (!integer) return shown + ' is not a number.';
    if (result.why === 'rest') {
      return shown + ' is not an integer: the number ends before ' + JSON.stringify(result.rest) +
        ' (a leading 0 means octal, 0x hexadecimal).';
    }
    return shown + ' is not an integer.';
  }

  // What stands in the way of writing `text` as the value of `option`:
  // errors block the output, notes only inform.
  function checkValue(doc, option, text, allowEnv) {
    const errors = [];
    const notes = [];
    if (text.indexOf('\n') >= 0) errors.push('It holds a line end, which would end the line in the parameter file.');
    const trimmed = doc.kind === 'json' ? /[ \t\n\v\f\r"']/ : /[ \t\n\v\f\r"]/;
    const what = doc.kind === 'json' ? 'blanks and quotes' : 'blanks and double quotes';
    if (trimmed.test(text[0] || '') || trimmed.test(text[text.length - 1] || '')) {
      errors.push('It begins or ends with a blank or a quote: the program removes ' + what +
        ' around a value, so the value would not arrive as entered.');
    }
    if (doc.kind === 'paraminfo' && !allowEnv) {
      const ref = findReference(text);
      if (ref !== null) {
        errors.push('The program replaces ' + ref + ' with the value of an environment variable when ' +
          'one of that name is set. Tick "Let the program expand $NAME references" if that is meant.');
      }
    }
    if (errors.length > 0) return { errors: errors, notes: notes };

    if (doc.kind === 'json') {
      if (option.type === 'INT' || option.type === 'DBL') {
        const integer = option.type === 'INT';
        const result = integer ? checkInteger(text) : checkReal(text);
        if (!result.ok) {
          const list = /^[^, \t]+([, \t]+[^, \t]+)+$/.test(text) &&
            text.split(/[, \t]+/).every(function (t) { return (integer ? checkInteger(t) : checkReal(t)).ok; });
          errors.push(list ? 'It takes one ' + (integer ? 'integer' : 'number') + ', not a list.'
            : numberReason(text, result, integer));
          errors.push('The program is told the value does not convert (' +
            (result.why === 'range' || result.why === 'overflow' || result.why === 'underflow' ||
              result.why === 'tiny' ? 'ERANGE' : 'EINVAL') + ').');
        }
      }
      return { errors: errors, notes: notes };
    }

    const tokens = splitTokens(text);
    const number = CLO_NUMBER[option.type];
    if (number) {
      if (tokens.length === 0) {
        errors.push('It holds no ' + number.word + ', only separators.');
        errors.push('The program stops with: -E- ' + number.getter + ': option=' + option.name +
          ' needs to be set');
      }
      for (const token of tokens) {
        const result = number.check(token);
        if (!result.ok) {
          errors.push(numberReason(token, result, number.check === checkInteger));
          errors.push('The program stops with: -E- clo_parseOption: Invalid ' + number.word +
            ' value=' + token + ' for option key=' + option.name);
          break;
        }
      }
      if (errors.length === 0 && tokens.length > 1 && !option.takesList) {
        errors.push('It takes one value; this text holds ' + tokens.length + ' (the program splits values ' +
          'at blanks, commas, colons, brackets, parentheses and double quotes).');
        errors.push('The program stops with: -E- ' + number.getter + ': option=' + option.name +
          ' count needs to be 1');
      }
    } else if (option.type !== 'boolean' && tokens.length > 1 && !option.takesList) {
      notes.push('The program splits this text into ' + tokens.length + ' values (at blanks, commas, colons, ' +
        'brackets, parentheses and double quotes). It arrives whole as the option\'s text, but a program ' +
        'that asks for a single value stops with: -E- clo_getOptionString: option=' + option.name +
        ' needs to be set with only one value');
    }
    return { errors: errors, notes: notes };
  }

  // ------------------------------------------------------------- outputs

  function shellQuote(word) {
    if (word !== '' && /^[A-Za-z0-9_@%+=:,./-]+$/.test(word)) return word;
    return "'" + word.replace(/'/g, "'\\''") + "'";
  }

  function commandWord(name, value) {
    return /^[A-Za-z0-9_.-]+$/.test(name) ? name + '=' + shellQuote(value) : shellQuote(name + '=' + value);
  }

  // ------------------------------------------------------------ the page

  const $ = function (id) { return document.getElementById(id); };

  function el(tag, attrs) {
    const node = document.createElement(tag);
    for (const key of Object.keys(attrs || {})) {
      const v = attrs[key];
      if (v === null || v === undefined || v === false) continue;
      if (key === 'class') node.className = v;
      else node.setAttribute(key, v === true ? '' : v);
    }
    for (let i = 2; i < arguments.length; ++i) {
      const c = arguments[i];
      if (c === null || c === undefined) continue;
      node.appendChild(typeof c === 'string' ? document.createTextNode(c) : c);
    }
    return node;
  }

  // A list of [name, text] pairs as a definition list.
  function pairList(className, pairs) {
    const list = el('dl', { class: className });
    for (const pair of pairs) {
      list.appendChild(el('dt', null, pair[0]));
      list.appendChild(el('dd', null, pair[1]));
    }
    return list;
  }

  const state = {
    doc: null,
    encoding: 'utf-8',
    program: 'program',
    command: 'program',
    fields: []
  };

  const TYPE_HINTS = {
    boolean: null,
    int: 'integer: decimal, 0x hexadecimal or 0 octal',
    int64: '64-bit integer: decimal, 0x hexadecimal or 0 octal',
    float: 'number, single precision',
    double: 'number',
    ifile: 'input file: a path as the program sees it, relative to where it runs',
    ofile: 'output file: a path as the program sees it, relative to where it runs',
    INT: 'integer: decimal, 0x hexadecimal or 0 octal',
    DBL: 'number'
  };

  function fieldDefault(field) {
    return field.option.defaultText;
  }

  // The text a field stands for; an empty field means "not given", so the
  // program keeps its default.
  function fieldText(field) {
    if (field.option.type === 'boolean') return field.checkbox.checked ? 'true' : 'false';
    return field.input.value;
  }

  function fieldIsDefault(field) {
    const option = field.option;
    if (option.type === 'boolean') return field.checkbox.checked === booleanMeaning(option.defaultText);
    const text = field.input.value;
    return text === '' || (option.defaultText !== null && text === option.defaultText);
  }

  // The value the parameter file gets for this field, or null for no line.
  function writtenValue(field, allValues) {
    if (!fieldIsDefault(field)) return fieldText(field);
    if (!allValues) return null;
    if (field.option.type === 'boolean') return fieldText(field);
    const text = field.input.value !== '' ? field.input.value : fieldDefault(field);
    return text === null || text === '' ? null : text;
  }

  function setFieldToDefault(field) {
    const option = field.option;
    if (option.type === 'boolean') field.checkbox.checked = booleanMeaning(option.defaultText);
    else field.input.value = option.defaultText !== null ? option.defaultText : '';
    syncChoice(field);
  }

  function syncChoice(field) {
    if (!field.select) return;
    const text = field.input.value;
    const values = field.option.validValues.map(function (v) { return v.value; });
    // An empty field stands for the default, listed or not.
    const shown = text === '' && !field.hasNotGiven ? field.option.defaultText : text;
    let choice;
    if (shown === '' && field.hasNotGiven) choice = '';
    else if (values.indexOf(shown) >= 0) choice = 'v' + values.indexOf(shown);
    else choice = 'other';
    // "other value" stays chosen while the person types, even a listed value.
    field.select.value = field.otherChosen ? 'other' : choice;
    field.input.hidden = field.select.value !== 'other';
  }

  function renderProgram(doc) {
    const box = $('program');
    box.textContent = '';
    const after = $('program-after');
    after.textContent = '';
    after.hidden = true;
    const texts = doc.texts;
    if (doc.kind === 'json') {
      box.appendChild(el('p', { class: 'usage' }, el('span', { class: 'usage-label' }, 'Usage'),
        el('code', null, doc.name + (texts.args ? ' ' + texts.args : ''))));
      if (texts.preDoc) box.appendChild(el('p', { class: 'doc' }, texts.preDoc));
      if (texts.helpExtra) box.appendChild(el('p', { class: 'doc extra' }, texts.helpExtra));
      if (texts.postDoc) {
        after.appendChild(el('p', { class: 'doc' }, texts.postDoc));
        after.hidden = false;
      }
    }
    if (doc.metadata.length > 0) box.appendChild(pairList('metadata', doc.metadata));
    box.hidden = box.childNodes.length === 0;
    $('count').textContent = (doc.options.length === 1 ? '1 option' : doc.options.length + ' options') +
      (doc.kind === 'json' ? ', read from the JSON help' : ', read from the ParamInfo document') +
      '. Change what you need; the parameter file holds what differs from the defaults.';
  }

  function renderField(option, index) {
    const id = 'field-' + index;
    const row = el('div', { class: 'option', id: 'row-' + index, 'data-option': option.name, 'data-type': option.type });
    const field = { option: option, row: row, index: index, otherChosen: false };

    const head = el('div', { class: 'option-head' },
      el('label', { class: 'option-name', for: option.validValues.length > 0 ? 'choice-' + index : id }, option.name),
      el('span', { class: 'type', title: 'type' }, option.typeLabel));
    if (option.aliases.length > 0) {
      head.appendChild(el('span', { class: 'aliases' }, 'also ' + option.aliases.join(', ')));
    }
    if (option.required) head.appendChild(el('span', { class: 'required' }, 'required'));
    // An option without a default is not "at its default" while untouched:
    // the program gets no value for it at all.
    field.badge = option.defaultText === null
      ? el('span', { class: 'badge no-default', 'aria-hidden': 'true' }, 'no default')
      : el('span', { class: 'badge', 'aria-hidden': 'true' }, 'default');
    head.appendChild(field.badge);
    field.reset = el('button', { type: 'button', class: 'reset', 'aria-label': 'Reset ' + option.name + ' to its default' },
      'Reset');
    head.appendChild(field.reset);
    row.appendChild(head);

    const describedBy = ['msg-' + index];
    const control = el('div', { class: 'option-control' });
    if (option.type === 'boolean') {
      field.checkbox = el('input', { type: 'checkbox', id: id, class: 'check' });
      field.word = el('span', { class: 'bool-word', 'aria-hidden': 'true' });
      control.appendChild(el('label', { class: 'bool', for: id }, field.checkbox, field.word));
    } else {
      if (option.validValues.length > 0) {
        field.select = el('select', { id: 'choice-' + index, class: 'choice' });
        field.hasNotGiven = option.defaultText === null || option.defaultText === '' ||
          option.validValues.every(function (v) { return v.value !== option.defaultText; });
        if (field.hasNotGiven) {
          field.select.appendChild(el('option', { value: '' }, option.defaultText ? 'default (' + option.defaultText + ')' : 'not given'));
        }
        option.validValues.forEach(function (v, i) {
          let label = v.value;
          if (v.description) label += ' — ' + v.description;
          if (v.value === option.defaultText) label += ' (default)';
          field.select.appendChild(el('option', { value: 'v' + i }, label));
        });
        field.select.appendChild(el('option', { value: 'other' }, 'other value…'));
        control.appendChild(field.select);
      }
      field.input = el('input', {
        type: 'text', id: id, class: 'text', spellcheck: 'false', autocomplete: 'off',
        'aria-label': option.validValues.length > 0 ? option.name + ', other value' : null
      });
      if (option.defaultText) field.input.placeholder = option.defaultText;
      control.appendChild(field.input);
    }
    row.appendChild(control);

    let hint = TYPE_HINTS[option.type] || null;
    if (hint && option.takesList) hint += '; one or more, separated by blanks or commas';
    const facts = [];
    if (hint) facts.push(el('span', null, hint));
    if (option.defaultText !== null && option.type !== 'boolean') {
      facts.push(el('span', null, 'default ',
        option.defaultText === '' ? el('em', null, 'empty') : el('code', null, option.defaultText)));
    }
    if (option.source && option.source !== 'default') {
      facts.push(el('span', null, 'value in the document from ' + option.source));
    }
    if (option.description) {
      const description = el('p', { class: 'description', id: 'desc-' + index }, option.description);
      row.insertBefore(description, control);
      describedBy.push(description.id);
    }
    if (option.doc) row.insertBefore(el('p', { class: 'description doc-row' }, option.doc), control);
    if (facts.length > 0) {
      const line = el('p', { class: 'hint', id: 'hint-' + index });
      facts.forEach(function (f, i) {
        if (i > 0) line.appendChild(el('span', { class: 'sep', 'aria-hidden': 'true' }, ' · '));
        line.appendChild(f);
      });
      row.appendChild(line);
      describedBy.push(line.id);
    }
    if (option.properties.length > 0) row.appendChild(pairList('properties', option.properties));
    field.message = el('div', { class: 'message', id: 'msg-' + index });
    row.appendChild(field.message);

    const input = field.checkbox || field.input;
    input.setAttribute('aria-describedby', describedBy.join(' '));
    if (field.select) field.select.setAttribute('aria-describedby', describedBy.join(' '));

    // The document's value first (it may come from the arguments the dump
    // was run with), else the default.
    if (option.type === 'boolean') {
      const initial = splitTokens(option.initialText).length === 1 &&
        BOOLEAN_WORDS[asciiLower(splitTokens(option.initialText)[0])] !== undefined
        ? option.initialText : option.defaultText;
      field.checkbox.checked = booleanMeaning(initial);
      field.checkbox.addEventListener('change', update);
    } else {
      field.input.value = option.initialText;
      field.input.addEventListener('input', update);
      field.input.addEventListener('change', update);
      if (field.select) {
        field.select.addEventListener('change', function () {
          const v = field.select.value;
          field.otherChosen = v === 'other';
          if (v === '') field.input.value = '';
          else if (v !== 'other') field.input.value = option.validValues[Number(v.slice(1))].value;
          syncChoice(field);
          if (v === 'other') field.input.focus();
          update();
        });
      }
      syncChoice(field);
    }
    field.reset.addEventListener('click', function () {
      field.otherChosen = false;
      setFieldToDefault(field);
      update();
      (field.select || field.checkbox || field.input).focus();
    });
    return field;
  }

  function showMessages(field, result) {
    field.message.textContent = '';
    for (const e of result.errors) field.message.appendChild(el('p', { class: 'error' }, e));
    for (const n of result.notes) field.message.appendChild(el('p', { class: 'note' }, n));
    const bad = result.errors.length > 0;
    field.row.classList.toggle('invalid', bad);
    (field.checkbox || field.input).setAttribute('aria-invalid', bad ? 'true' : 'false');
    if (field.select) field.select.setAttribute('aria-invalid', bad ? 'true' : 'false');
  }

  function update() {
    const doc = state.doc;
    if (!doc) return;
    const allValues = $('all-values').checked;
    const allowEnv = $('allow-env').checked;
    const lines = [];
    const words = [shellQuote(state.command)];
    const pending = [];
    for (const field of state.fields) {
      const isDefault = fieldIsDefault(field);
      field.row.classList.toggle('is-default', isDefault);
      field.badge.hidden = !isDefault;
      field.reset.hidden = isDefault;
      if (field.word) field.word.textContent = field.checkbox.checked ? 'true' : 'false';
      const value = writtenValue(field, allValues);
      const result = value !== null ? checkValue(doc, field.option, value, allowEnv)
        : field.option.required ? { errors: ['The program needs a value for this option.'], notes: [] }
          : { errors: [], notes: [] };
      showMessages(field, result);
      if (result.errors.length > 0) {
        pending.push(field);
      } else if (value !== null) {
        lines.push(field.option.name + ' = ' + value + '\n');
        words.push(commandWord(field.option.name, value));
      }
    }

    const box = $('pending');
    box.textContent = '';
    const blocked = pending.length > 0;
    if (blocked) {
      box.appendChild(el('p', null, pending.length === 1 ? 'Nothing is produced while one field needs attention:'
        : 'Nothing is produced while ' + pending.length + ' fields need attention:'));
      const list = el('ul');
      for (const field of pending) {
        const go = el('button', { type: 'button', class: 'link' }, field.option.name);
        go.addEventListener('click', function () { (field.select && !field.input.hidden ? field.input : field.select || field.checkbox || field.input).focus(); });
        list.appendChild(el('li', null, go));
      }
      box.appendChild(list);
    } else if (lines.length === 0) {
      box.appendChild(el('p', { class: 'quiet' }, 'Every option keeps its default: the file is empty.'));
    }
    box.classList.toggle('blocked', blocked);
    $('parfile').value = blocked ? '' : lines.join('');
    $('cmdline').value = blocked ? '' : words.join(' ');
    fitHeight($('parfile'));
    fitHeight($('cmdline'));
    $('parfile').classList.toggle('blocked', blocked);
    $('cmdline').classList.toggle('blocked', blocked);
    $('copy-parfile').disabled = blocked;
    $('download-parfile').disabled = blocked;
    $('copy-cmdline').disabled = blocked;
    $('copy-status').textContent = '';
  }

  // Produced texts show whole, up to a point; beyond it they scroll.
  function fitHeight(area) {
    area.style.height = 'auto';
    area.style.height = Math.min(area.scrollHeight + 2, 480) + 'px';
  }

  function parFileName() {
    return state.program.replace(/^.*\//, '').replace(/[^A-Za-z0-9_.+-]/g, '_') + '.par';
  }

  function showDocument(doc, hint) {
    state.doc = doc;
    // "<cmd>" is what the argument parser names a program that set no name.
    const named = doc.name && doc.name !== '<cmd>' ? doc.name : hint.program;
    state.program = named || 'program';
    state.command = hint.command || state.program;
    for (const option of doc.options) {
      const count = function (t) { return t === null ? 0 : splitTokens(t).length; };
      option.takesList = doc.kind === 'paraminfo' &&
        (count(option.defaultText) > 1 || count(option.initialText) > 1);
    }
    document.title = state.program + ' · parameter form';
    $('program-name').textContent = state.program;
    renderProgram(doc);
    const form = $('options');
    form.textContent = '';
    state.fields = doc.options.map(function (option, i) {
      const field = renderField(option, i);
      form.appendChild(field.row);
      return field;
    });
    if (doc.options.length === 0) form.appendChild(el('p', { class: 'quiet' }, 'This program has no options to set.'));
    $('allow-env-label').hidden = doc.kind !== 'paraminfo';
    $('download-parfile').textContent = 'Download ' + parFileName();
    const hintLine = $('run-hint');
    hintLine.textContent = '';
    if (doc.parName) {
      hintLine.appendChild(document.createTextNode('Run with the file: '));
      hintLine.appendChild(el('code', null, shellQuote(state.command) + ' ' + commandWord(doc.parName, parFileName())));
    }
    $('loader').hidden = true;
    $('form-area').hidden = false;
    update();
  }

  function loadBytes(bytes, hint) {
    const decoded = decodeBytes(bytes);
    let doc;
    try {
      doc = readDocument(decoded.text);
    } catch (e) {
      const status = $('loader-status');
      status.textContent = (hint.file ? hint.file + ' is' : 'This is') +
        ' not a ParamInfo document or a JSON help document: ' + e.message + '.';
      $('loader').hidden = false;
      $('form-area').hidden = true;
      return false;
    }
    $('loader-status').textContent = '';
    state.encoding = decoded.encoding;
    showDocument(doc, hint);
    return true;
  }

  function loadFile(file) {
    if (!file) return;
    const reader = new FileReader();
    reader.onload = function () {
      const stem = file.name.replace(/\.[^.]*$/, '').replace(/-form$/, '');
      loadBytes(new Uint8Array(reader.result), { file: file.name, program: stem, command: null });
    };
    reader.readAsArrayBuffer(file);
  }

  function copyText(id, what) {
    const area = $(id);
    const status = $('copy-status');
    const done = function () { status.textContent = what + ' copied.'; };
    const byHand = function () {
      area.focus();
      area.select();
      let ok = false;
      try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
      status.textContent = ok ? what + ' copied.' : what + ' selected: copy it with Ctrl+C.';
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(area.value).then(done, byHand);
    } else {
      byHand();
    }
  }

  function download() {
    if (!state.doc) return;
    const blob = new Blob([encodeText($('parfile').value, state.encoding)], { type: 'text/plain' });
    const url = URL.createObjectURL(blob);
    const a = el('a', { href: url, download: parFileName() });
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  function start() {
    $('all-values').addEventListener('change', update);
    $('allow-env').addEventListener('change', update);
    $('copy-parfile').addEventListener('click', function () { copyText('parfile', 'Parameter file'); });
    $('copy-cmdline').addEventListener('click', function () { copyText('cmdline', 'Command line'); });
    $('download-parfile').addEventListener('click', download);
    $('document-file').addEventListener('change', function (e) { loadFile(e.target.files[0]); e.target.value = ''; });

    let depth = 0;
    const dropHint = $('drop-hint');
    document.addEventListener('dragenter', function (e) { e.preventDefault(); ++depth; dropHint.hidden = false; });
    document.addEventListener('dragleave', function () { if (--depth <= 0) { depth = 0; dropHint.hidden = true; } });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      depth = 0;
      dropHint.hidden = true;
      if (e.dataTransfer && e.dataTransfer.files.length > 0) loadFile(e.dataTransfer.files[0]);
    });

    const embedded = $('paramform-document');
    if (embedded) {
      loadBytes(base64Bytes(embedded.textContent), {
        file: null,
        program: embedded.getAttribute('data-program'),
        command: embedded.getAttribute('data-command')
      });
    }
  }

  start();
})();
