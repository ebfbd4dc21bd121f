// Velmora's message counter: while a text field of the page has focus, a badge at the field's
// lower right corner tells how the text would go out as SMS ("37 / 70 · 1 SMS",
// "12 / 160 · 1 SMS (латиница)").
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

    function badgeText(c) {
        return `${c.units} / ${c.capacity} · ${c.parts} SMS` + (c.sevenBit ? ' (латиница)' : '');
    }

    const kTextInputTypes = new Set(['text', 'search']);

    // By name rather than instanceof: an element of a same-origin frame has its own
    // constructors.
    const isTextArea = (el) => !!el && el.localName === 'textarea';
    const isInput = (el) => !!el && el.localName === 'input';

    function isCounted(el) {
        return isTextArea(el) || (isInput(el) && kTextInputTypes.has(el.type));
    }

    // The text as the page would send it.
    function outgoingText(el) {
        const v = el.value;
        return isTextArea(el) ? v.replace(/\r\n|\r|\n/g, '\r\n') : v;
    }

    // The focused element, looking into open shadow roots and, with intoFrames, into
    // same-origin frames (each frame counts its own fields: it has its own copy of this
    // script).
    function deepActive(doc, intoFrames) {
        let el = doc.activeElement;
        for (;;) {
            if (el && el.shadowRoot && el.shadowRoot.activeElement) {
                el = el.shadowRoot.activeElement;
                continue;
            }
            if (intoFrames && el && (el.localName === 'iframe' || el.localName === 'frame')) {
                let inner = null;
                try {
                    inner = el.contentDocument;
                } catch (e) {
                    inner = null;
                }
                if (inner && inner.activeElement) {
                    el = inner.activeElement;
                    continue;
                }
            }
            return el;
        }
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
        label.textContent = badgeText(count(outgoingText(field)));
        if (!host.isConnected) document.documentElement.append(host);
        // Measuring now would force a layout of the page on every keystroke; the next frame
        // lays it out anyway.
        queuePlace();
    }

    // Just below the field's lower right corner; above it, or inside the corner, where the
    // viewport ends.
    function place() {
        if (!field) return;
        const r = field.getBoundingClientRect();
        const w = label.offsetWidth;
        const h = label.offsetHeight;
        const viewH = document.documentElement.clientHeight || window.innerHeight;
        let top = r.bottom + 2;
        if (top + h > viewH) top = r.top - h - 2;
        if (top < 0) top = r.bottom - h - 2;
        const left = Math.max(0, r.right - w);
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
            doc.execCommand('insertText', false, replacement);
            return el.value === p.value ? 'refused' : 'changed';
        }
        if (el.textContent !== p.value) return 'moved';
        doc.execCommand('insertText', false, replacement);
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
