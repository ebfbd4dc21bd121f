// Velmora's page fields: the program's way into the editable fields of a page.
//
//   - describe(): what the focused field is (its kind, type, name, id, label, placeholder,
//     maxlength, value and place), so that the program can choose the text for it;
//   - insert(text, replaceValue, afterPrefix): types that text into the same field as input
//     (document.execCommand("insertText")), so that the page's masks and handlers see it as
//     they see the user's typing;
//   - what the user types into a text field, a text area or an editable element goes to the
//     program as it is typed (trusted input events only), so that a message is not lost when
//     the page goes. A password's, a number's, a telephone number's or an e-mail address's
//     value never leaves the page.
//
// The program injects this file, after Qt's qwebchannel.js, into the engine's isolated world
// (ApplicationWorld) of every frame: the page can neither see nor call what is here, and it
// never sees the program's lists, only the text that arrives as input. Reports go through
// the top frame's web channel; a frame of the page's own origin hands its reports to the top
// frame's copy of this script, a frame of another origin cannot and reports nothing.
(() => {
    'use strict';
    if (globalThis.velmoraFields) return;

    const isTop = window === window.top;

    // By name rather than instanceof: an element of a same-origin frame has its own
    // constructors.
    const isTextArea = (el) => !!el && el.localName === 'textarea';
    const isInput = (el) => !!el && el.localName === 'input';
    const kReportedTypes = new Set(['text', 'search']);

    // The focused element, looking into open shadow roots and, with intoFrames, into
    // same-origin frames.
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

    // A field the user can type into: a text area, an input with a caret or a selection, or
    // the editing host of an editable element.
    function editable(el) {
        if (!el || el.disabled || el.readOnly) return null;
        if (isTextArea(el) || isInput(el)) return el;
        if (el.isContentEditable) {
            let host = el;
            while (host.parentElement && host.parentElement.isContentEditable) {
                host = host.parentElement;
            }
            return host;
        }
        return null;
    }

    function hasCaret(el) {
        if (isTextArea(el)) return true;
        try {
            return el.selectionStart !== null;
        } catch (e) {
            return false;
        }
    }

    const clean = (text) => (text || '').replace(/\s+/g, ' ').trim();

    function labelOf(el) {
        if (el.labels && el.labels.length > 0) return clean(el.labels[0].textContent);
        const aria = el.getAttribute('aria-label');
        if (aria) return clean(aria);
        const by = el.getAttribute('aria-labelledby');
        if (by) {
            const doc = el.ownerDocument;
            return clean(by.split(/\s+/).map((id) => {
                const named = doc.getElementById(id);
                return named ? named.textContent : '';
            }).join(' '));
        }
        return '';
    }

    // Where el lies in the top frame's viewport, through the frames of our origin.
    function rectOf(el) {
        const r = el.getBoundingClientRect();
        let left = r.left;
        let top = r.top;
        let win = el.ownerDocument.defaultView;
        try {
            while (win && win !== win.top && win.frameElement) {
                const f = win.frameElement.getBoundingClientRect();
                left += f.left + win.frameElement.clientLeft;
                top += f.top + win.frameElement.clientTop;
                win = win.parent;
            }
        } catch (e) {
            // A frame of another origin: its own viewport is the best there is.
        }
        return {left, top, width: r.width, height: r.height};
    }

    function textOf(el) {
        return isTextArea(el) || isInput(el) ? el.value : el.innerText;
    }

    function describeField(el, withValue) {
        const input = isInput(el);
        const kind = input ? 'input' : isTextArea(el) ? 'textarea' : 'editable';
        const max = input || isTextArea(el) ? el.maxLength : -1;
        return {
            kind,
            type: input ? (el.getAttribute('type') || 'text').toLowerCase() : '',
            name: el.getAttribute('name') || '',
            id: el.id || '',
            label: labelOf(el),
            placeholder: el.getAttribute('placeholder') || '',
            value: withValue ? textOf(el) : '',
            maxLength: typeof max === 'number' && max >= 0 ? max : -1,
            multiLine: kind !== 'input',
            rect: rectOf(el),
        };
    }

    // --- What the user types ----------------------------------------------------------------

    let bridge = null;
    const queued = [];
    const keys = new WeakMap();
    let nextKey = 1;
    // Names this document's fields apart from those of the pages before and after it.
    const documentKey = Math.random().toString(36).slice(2) + Date.now().toString(36);

    function report(key, field, text) {
        if (bridge) {
            bridge.typed(key, field, text);
        } else if (queued.length < 100) {
            queued.push([key, field, text]);
        }
    }

    function reportedField(el) {
        const field = editable(el);
        if (!field) return null;
        if (isInput(field)) {
            const type = (field.getAttribute('type') || 'text').toLowerCase();
            return kReportedTypes.has(type) ? field : null;
        }
        return field;
    }

    function onInput(event) {
        if (!event.isTrusted) return;
        const field = reportedField(event.composedPath()[0] || event.target);
        if (!field) return;
        let key = keys.get(field);
        if (!key) {
            key = `${documentKey}:${nextKey++}`;
            keys.set(field, key);
        }
        const described = JSON.stringify(describeField(field, false));
        const text = textOf(field);
        if (isTop) {
            report(key, described, text);
            return;
        }
        try {
            window.top.velmoraFields.relay(key, described, text);
        } catch (e) {
            // The top frame is of another origin: its world is out of reach.
        }
    }

    window.addEventListener('input', onInput, true);

    if (isTop && typeof QWebChannel === 'function' && globalThis.qt && qt.webChannelTransport) {
        // eslint-disable-next-line no-undef
        new QWebChannel(qt.webChannelTransport, (channel) => {
            bridge = channel.objects.velmoraFields || null;
            if (!bridge) return;
            for (const [key, field, text] of queued.splice(0)) bridge.typed(key, field, text);
        });
    }

    // --- Typing in ----------------------------------------------------------------------------

    let pending = null;

    // The focused editable field's description, with its value; null without one.
    function describe() {
        pending = null;
        const el = editable(deepActive(document, true));
        if (!el) return null;
        pending = el;
        return describeField(el, true);
    }

    // Types text into the field describe() returned, as input. replaceValue: in place of the
    // field's whole value, after afterPrefix when the value begins with it (blanks before it
    // kept); otherwise at the caret, in place of the selection. "changed" when it went in;
    // "moved" when the field lost the focus meanwhile; "too-long" when the field's maxlength
    // would cut it; "blocked" when the page cancelled the input; "none" without a field.
    function insert(text, replaceValue, afterPrefix) {
        const el = pending;
        pending = null;
        if (!el) return 'none';
        if (!el.isConnected || editable(deepActive(document, true)) !== el) return 'moved';
        const doc = el.ownerDocument;
        if (isTextArea(el) || isInput(el)) {
            const value = el.value;
            const caret = hasCaret(el);
            let start = 0;
            let end = value.length;
            if (replaceValue) {
                const lead = value.length - value.trimStart().length;
                if (afterPrefix && value.startsWith(afterPrefix, lead)) {
                    start = lead + afterPrefix.length;
                }
            } else if (caret) {
                start = el.selectionStart;
                end = el.selectionEnd;
            } else {
                start = end = value.length;
            }
            const max = el.maxLength;
            if (max >= 0 && value.length - (end - start) + text.length > max) return 'too-long';
            el.focus();
            if (caret) {
                el.setSelectionRange(start, end);
            } else {
                // An e-mail or number input keeps no caret: all of it is replaced.
                el.select();
            }
            doc.execCommand('insertText', false, text);
            const changed = el.value !== value || value.slice(start, end) === text;
            return changed ? 'changed' : 'blocked';
        }
        const before = el.textContent;
        el.focus();
        const selection = doc.getSelection();
        if (selection && (replaceValue || selection.rangeCount === 0 ||
                          !el.contains(selection.anchorNode))) {
            selection.selectAllChildren(el);
            if (!replaceValue) selection.collapseToEnd();
        }
        doc.execCommand('insertText', false, text);
        return el.textContent !== before || text === '' ? 'changed' : 'blocked';
    }

    // A frame of the top frame's origin hands on what was typed into it.
    function relay(key, field, text) {
        if (isTop) report(String(key), String(field), String(text));
    }

    globalThis.velmoraFields = Object.freeze({describe, insert, relay});
})();
