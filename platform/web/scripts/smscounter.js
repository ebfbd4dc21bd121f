// Velmora's message counter: while a message field of the page has focus (a text area, a text
// field named or labelled as a message or with a maxlength of 70 or more; never a code,
// captcha or password field), a badge beside the field's edge, where it covers none of the
// page's controls and texts, tells how the text would go out as SMS ("37 / 70 · 1 SMS",
// "12 / 160 · 1 SMS (латиница)"; on an empty field only the limit, "до 160 знаков, кириллицей
// до 70").
//
// The program injects this file into the engine's isolated world (ApplicationWorld) of every
// frame. That world has its own globals and prototypes, so a page that replaces
// Element.prototype.attachShadow or addEventListener changes nothing here; the badge sits in a
// closed shadow root, out of reach of the page's scripts and selectors. The page sees one
// zero-sized <span> at the end of <html> while a field has focus, and nothing else. The host is
// a built-in element on purpose: a custom element's name is the page's to define, and a page
// that defines it runs its own constructor in the host, where attachInternals() hands it the
// closed root, or attaching a root first leaves the badge none. Nobody can define or upgrade a
// plain <span>, and it has no internals.
//
// Counting follows 3GPP TS 23.038 and concatenated SMS (a user data header takes 7 septets or
// 3 UCS-2 characters of every part):
//   - GSM 7-bit default alphabet only: 160 septets in one SMS, 153 a part. A character of the
//     extension table (form feed ^ { } \ [ ~ ] | €) is an escape and a septet: it counts two,
//     and a part never ends between the two ("a" x 152 + "€" + "a" x 152: 306 septets, yet
//     three parts).
//   - Anything else makes the whole text UCS-2: 70 characters in one SMS, 67 a part. A
//     character outside the BMP is a surrogate pair: two, never split across parts.
//   - A textarea's line break goes out as CR LF (how a form sends it): two, whether the field
//     holds "\n" or "\r\n".
//
// Also here, for the program's transliteration: the focused field's selection is read and
// replaced through document.execCommand("insertText"), so that the page sees typed input.
(() => {
    'use strict';
    if (globalThis.velmoraSms) return;

    const kSingle7 = 160;
    const kPart7 = 153;
    const kSingleUcs2 = 70;
    const kPartUcs2 = 67;

    // Septets a UTF-16 code unit takes in the GSM 7-bit default alphabet, 0 where it has none.
    const kBasic = '@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !"#¤%&\'()*+,-./0123456789:;<=>?' +
        '¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà';
    const kExtension = '\f^{}\\[~]|€';
    const septets = new Uint8Array(0x20AD);
    for (const c of kBasic) septets[c.charCodeAt(0)] = 1;
    for (const c of kExtension) septets[c.charCodeAt(0)] = 2;

    // How text goes out: {units, capacity, parts, sevenBit}; units are septets or UTF-16
    // units, capacity what the parts hold. An empty text is one empty SMS.
    function count(text) {
        const n = text.length;
        let units = 0;
        let sevenBit = true;
        for (let i = 0; i < n; ++i) {
            const c = text.charCodeAt(i);
            const s = c < septets.length ? septets[c] : 0;
            if (s === 0) {
                sevenBit = false;
                break;
            }
            units += s;
        }
        if (sevenBit) {
            if (units <= kSingle7) return {units, capacity: kSingle7, parts: 1, sevenBit};
            let parts = 1;
            let used = 0;
            for (let i = 0; i < n; ++i) {
                const s = septets[text.charCodeAt(i)];
                if (used + s > kPart7) {
                    ++parts;
                    used = 0;
                }
                used += s;
            }
            return {units, capacity: parts * kPart7, parts, sevenBit};
        }
        units = n;
        if (units <= kSingleUcs2) return {units, capacity: kSingleUcs2, parts: 1, sevenBit};
        let parts = 1;
        let used = 0;
        for (let i = 0; i < n; ++i) {
            let u = 1;
            const c = text.charCodeAt(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
                const d = text.charCodeAt(i + 1);
                if (d >= 0xDC00 && d <= 0xDFFF) {
                    u = 2;
                    ++i;
                }
            }
            if (used + u > kPartUcs2) {
                ++parts;
                used = 0;
            }
            used += u;
        }
        return {units, capacity: parts * kPartUcs2, parts, sevenBit};
    }

    // An empty field has no count yet, only the room there is.
    const kEmptyText = `до ${kSingle7} знаков, кириллицей до ${kSingleUcs2}`;

    function badgeText(c, empty) {
        if (empty) return kEmptyText;
        return `${c.units} / ${c.capacity} · ${c.parts} SMS` + (c.sevenBit ? ' (латиница)' : '');
    }

    const kTextInputTypes = new Set(['text', 'search']);

    const {isTextArea, isInput, deepActive, asProgram} = globalThis.velmoraCommon;

    // The words of an attribute, lower case: "smsText" -> ["sms", "text"].
    const wordsOf = (text) => (text || '').replace(/([a-zа-яё])([A-ZА-ЯЁ])/g, '$1 $2')
        .toLowerCase().split(/[^a-zа-яё0-9]+/).filter((w) => w);
    const kNotCodes = new Set(['unicode', 'encode', 'decode', 'transcode']);
    const saysSecret = (w) => w.startsWith('pass') || w.includes('captcha') ||
        w.startsWith('капч') || w.startsWith('парол') || w.endsWith('otp') || w.endsWith('pin') ||
        w.endsWith('пин') || w.includes('cvv') || w.includes('cvc') ||
        (w.endsWith('code') && !kNotCodes.has(w)) || (w.startsWith('код') && !w.startsWith('кодир'));
    const saysMessage = (w) => w.includes('message') || w.includes('msg') || w.includes('sms') ||
        ((w.includes('text') || w.includes('txt')) && w !== 'context' && w !== 'pretext') ||
        w.startsWith('сообщени') || w.startsWith('текст') || w.startsWith('смс');

    function namesOf(el) {
        const names = ['name', 'id', 'placeholder', 'aria-label', 'title']
            .map((a) => el.getAttribute(a) || '');
        if (el.labels) for (const l of el.labels) names.push(l.textContent);
        return names;
    }

    // A message field: a text area, or a text field named or labelled as a message, or with a
    // maxlength of 70 or more; never a code, captcha or password field, whatever it is.
    function isCounted(el) {
        if (!isTextArea(el) && !(isInput(el) && kTextInputTypes.has(el.type))) return false;
        if ((el.getAttribute('autocomplete') || '').toLowerCase().includes('one-time-code')) {
            return false;
        }
        const words = namesOf(el).flatMap(wordsOf);
        if (words.some(saysSecret)) return false;
        return isTextArea(el) || el.maxLength >= kSingleUcs2 || words.some(saysMessage);
    }

    // The text as the page would send it.
    function outgoingText(el) {
        const v = el.value;
        return isTextArea(el) ? v.replace(/\r\n|\r|\n/g, '\r\n') : v;
    }


    // --- The badge ---------------------------------------------------------------------------

    let host = null;
    let label = null;
    let field = null;
    let placeQueued = false;

    // The page's "* { ... !important }" reaches the host, but an important declaration of the
    // inner (shadow) context wins over the outer one; the host's own inline copy is a second
    // fence. Both are set through the CSSOM: a page's Content-Security-Policy may refuse
    // <style> elements and style attributes, never the CSSOM or a constructed style sheet.
    const kHostStyle = [
        ['all', 'initial'], ['display', 'block'], ['position', 'fixed'], ['left', '0'],
        ['top', '0'], ['width', '0'], ['height', '0'], ['margin', '0'], ['padding', '0'],
        ['border', '0'], ['overflow', 'visible'], ['z-index', '2147483647'],
        ['pointer-events', 'none'], ['visibility', 'visible'], ['opacity', '1'],
        ['transform', 'none'], ['zoom', '1'], ['contain', 'none'],
    ];
    const kLabelStyle = [
        ['all', 'initial'], ['display', 'block'], ['position', 'absolute'], ['left', '0'],
        ['top', '0'], ['box-sizing', 'border-box'], ['white-space', 'pre'],
        ['pointer-events', 'none'], ['font', '12px/16px "DejaVu Sans", Arial, sans-serif'],
        ['color', '#ffffff'], ['background', 'rgba(32, 43, 58, 0.88)'], ['padding', '1px 6px'],
        ['border-radius', '3px'], ['box-shadow', '0 1px 3px rgba(0, 0, 0, 0.35)'],
    ];
    const css = (declarations) => declarations.map(([k, v]) => `${k}: ${v} !important;`).join(' ');

    function setStyle(el, declarations) {
        for (const [k, v] of declarations) el.style.setProperty(k, v, 'important');
    }

    // False where the document cannot hold one (an XML document without HTML elements).
    function makeBadge() {
        try {
            const newHost = document.createElement('span');
            setStyle(newHost, kHostStyle);
            const root = newHost.attachShadow({mode: 'closed'});
            const sheet = new CSSStyleSheet();
            sheet.replaceSync(`:host { ${css(kHostStyle)} }`);
            root.adoptedStyleSheets = [sheet];
            const newLabel = document.createElement('div');
            setStyle(newLabel, kLabelStyle);
            root.append(newLabel);
            host = newHost;
            label = newLabel;
            return true;
        } catch (e) {
            return false;
        }
    }

    // The user may drag a textarea's corner, the page may resize or move it.
    const resizes = new ResizeObserver(() => queuePlace());

    function show(el) {
        if (!host && !makeBadge()) return;
        if (field !== el) {
            resizes.disconnect();
            resizes.observe(el);
        }
        field = el;
        update();
    }

    function hide() {
        field = null;
        resizes.disconnect();
        if (host && host.isConnected) host.remove();
    }

    function update() {
        if (!field) return;
        if (!field.isConnected) {
            hide();
            return;
        }
        const text = outgoingText(field);
        label.textContent = badgeText(count(text), text.length === 0);
        if (!host.isConnected) document.documentElement.append(host);
        // Measuring now would force a layout of the page on every keystroke; the next frame
        // lays it out anyway.
        queuePlace();
    }

    // Whether a box at left, top of w x h would cover something of the page's own: a control
    // or a text. The containers around (a form, a table cell) cover nothing by themselves.
    const kControls = new Set(['input', 'textarea', 'select', 'button', 'a', 'label', 'img',
                               'svg', 'video', 'iframe', 'summary', 'option', 'canvas']);
    const textRange = document.createRange();
    function covers(left, top, w, h) {
        const right = left + w;
        const bottom = top + h;
        const points = [[left + 1, top + 1], [right - 1, top + 1], [left + 1, bottom - 1],
                        [right - 1, bottom - 1], [left + w / 2, top + h / 2],
                        [left + w / 2, top + 1], [left + w / 2, bottom - 1]];
        const seen = new Set();
        for (const [x, y] of points) {
            for (const el of document.elementsFromPoint(x, y)) {
                if (el === host || seen.has(el)) continue;
                seen.add(el);
                if (kControls.has(el.localName) || el === field ||
                    el.getAttribute('role') || el.isContentEditable && el !== document.body) {
                    return true;
                }
                for (const node of el.childNodes) {
                    if (node.nodeType !== Node.TEXT_NODE || !node.textContent.trim()) continue;
                    textRange.selectNodeContents(node);
                    for (const r of textRange.getClientRects()) {
                        if (r.left < right && r.right > left && r.top < bottom && r.bottom > top) {
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    // Beside the field's edge where it covers nothing of the page's: below its lower right
    // corner, else above its upper right corner, else beside its right edge, else beside its
    // left edge; inside the lower right corner when none of those is free.
    function place() {
        if (!field) return;
        const r = field.getBoundingClientRect();
        const w = label.offsetWidth;
        const h = label.offsetHeight;
        const viewW = document.documentElement.clientWidth || window.innerWidth;
        const viewH = document.documentElement.clientHeight || window.innerHeight;
        const gap = 2;
        const candidates = [
            [Math.max(0, r.right - w), r.bottom + gap],
            [Math.max(0, r.right - w), r.top - h - gap],
            [r.right + gap, Math.max(0, r.bottom - h)],
            [r.left - w - gap, Math.max(0, r.bottom - h)],
        ];
        let left = Math.max(0, r.right - w - gap);
        let top = Math.max(0, r.bottom - h - gap);
        for (const [x, y] of candidates) {
            if (x < 0 || y < 0 || x + w > viewW || y + h > viewH) continue;
            if (covers(x, y, w, h)) continue;
            left = x;
            top = y;
            break;
        }
        // A transformed ancestor moves even a fixed box: measure where the host really is.
        const origin = host.getBoundingClientRect();
        label.style.setProperty('left', `${left - origin.left}px`, 'important');
        label.style.setProperty('top', `${top - origin.top}px`, 'important');
    }

    function queuePlace() {
        if (!field || placeQueued) return;
        placeQueued = true;
        requestAnimationFrame(() => {
            placeQueued = false;
            place();
        });
    }

    function onFocusIn() {
        const el = deepActive(document, false);
        if (el && isCounted(el)) {
            show(el);
        } else {
            hide();
        }
    }

    function onFocusOut(event) {
        // The next element's focusin follows; without one, focus has left for good.
        if (!event.relatedTarget) hide();
    }

    function onInput(event) {
        const el = event.composedPath()[0] || event.target;
        if (el === field) {
            update();
        } else if (el === deepActive(document, false) && isCounted(el)) {
            show(el);
        }
    }

    // Injected at document creation, before the page's scripts: these capturing listeners on
    // the window run ahead of anything the page adds.
    window.addEventListener('focusin', onFocusIn, true);
    window.addEventListener('focusout', onFocusOut, true);
    window.addEventListener('input', onInput, true);
    window.addEventListener('change', onInput, true);
    window.addEventListener('scroll', queuePlace, {capture: true, passive: true});
    window.addEventListener('resize', queuePlace, {passive: true});
    const start = () => {
        if (document.hasFocus()) onFocusIn();
    };
    if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', start, {once: true});
    } else {
        start();
    }

    // --- Transliteration ---------------------------------------------------------------------

    let pending = null;

    function isTextControl(el) {
        if (isTextArea(el)) return !el.readOnly && !el.disabled;
        if (!isInput(el) || el.readOnly || el.disabled) return false;
        try {
            return el.selectionStart !== null;
        } catch (e) {
            return false;
        }
    }

    // The text to transliterate in the focused editable field: its selection, or all of it
    // when nothing is selected; null without such a field.
    function takeForTransliteration() {
        pending = null;
        const el = deepActive(document, true);
        if (!el) return null;
        if (isTextControl(el)) {
            let start = el.selectionStart;
            let end = el.selectionEnd;
            if (start === end) {
                start = 0;
                end = el.value.length;
            }
            pending = {el, value: el.value, start, end};
            return el.value.slice(start, end);
        }
        if (el.isContentEditable) {
            const selection = el.ownerDocument.getSelection();
            if (!selection) return null;
            if (selection.rangeCount === 0 || selection.isCollapsed) selection.selectAllChildren(el);
            const text = selection.toString();
            pending = {el, value: el.textContent};
            return text;
        }
        return null;
    }

    // Puts replacement in place of what takeForTransliteration returned, as typed input.
    // "changed" when it went in; "moved" when the field changed or lost focus meanwhile;
    // "too-long" when the field's maxlength would cut it; "refused" when the page cancelled
    // the input.
    function replaceForTransliteration(replacement) {
        const p = pending;
        pending = null;
        if (!p || deepActive(document, true) !== p.el) return 'moved';
        const el = p.el;
        const doc = el.ownerDocument;
        if (isTextControl(el)) {
            if (el.value !== p.value) return 'moved';
            const max = el.maxLength;
            if (max >= 0 && p.value.length - (p.end - p.start) + replacement.length > max) {
                return 'too-long';
            }
            el.setSelectionRange(p.start, p.end);
            // The user's own choice: the text stays the user's typing.
            asProgram(el, () => doc.execCommand('insertText', false, replacement));
            return el.value === p.value ? 'refused' : 'changed';
        }
        if (el.textContent !== p.value) return 'moved';
        asProgram(el, () => doc.execCommand('insertText', false, replacement));
        return el.textContent === p.value ? 'refused' : 'changed';
    }

    // Reachable only from this world: the program, and its tests, read the badge here and
    // measure count().
    globalThis.velmoraSms = Object.freeze({
        count,
        badge() {
            if (placeQueued) place();
            const shown = !!(host && host.isConnected && field);
            const r = shown ? label.getBoundingClientRect() : null;
            return {
                shown,
                text: shown ? label.textContent : '',
                rect: r ? {left: r.left, top: r.top, width: r.width, height: r.height} : null,
                style: shown ? (() => {
                    const s = getComputedStyle(label);
                    return {fontSize: s.fontSize, color: s.color, display: s.display};
                })() : null,
            };
        },
        takeForTransliteration,
        replaceForTransliteration,
    });
})();
