// Velmora's page fields: the program's way into the editable fields of a page.
//
//   - describe(remember): what the focused field is (its kind, type, name, id, labels,
//     autocomplete, the words before it, whether the page masks it, maxlength, value and
//     place), so that the program can choose the text for it; with remember, that field is
//     the one the program types into later (describeChosen), whatever the page focuses since;
//     rememberMenu() does the same for the field the user opened the context menu on;
//   - insert(text, replaceValue, afterPrefix, separate): types that text into the field as
//     input (document.execCommand("insertText")), so that the page's masks and handlers see it
//     as they see the user's typing; inserted() reads the field back, undo() and restore()
//     put back what it held;
//   - what the user types into a text field, a text area or an editable element goes to the
//     program as it is typed, so that a message is not lost when the page goes. Only the
//     user's own: a trusted key, paste, drop or composition seen here before the input, or
//     the program's own insertion. A field the page wrote into itself (execCommand, for one)
//     is reported as such, and so is a field whose state changes (it becomes a password, a
//     masked field...): the program decides from the latest report. A password's, a
//     number's, a telephone number's or an e-mail address's value never leaves the page.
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

    const {isTextArea, isInput, deepActive, asProgram, byProgram} = globalThis.velmoraCommon;
    const kReportedTypes = new Set(['text', 'search']);
    // What one report carries of a field's text; the program keeps less.
    const kMaxReported = 4000;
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

    const typeOf = (el) => (isInput(el) ? (el.getAttribute('type') || 'text').toLowerCase() : '');

    // The nearest words before el in its document (or shadow root), unless another field
    // comes between: a caption such as "Код из SMS" that is no <label>.
    const kSkipped = new Set(['script', 'style', 'noscript', 'template', 'option']);
    const kFields = new Set(['input', 'textarea', 'select', 'button']);
    function contextOf(el) {
        const root = el.getRootNode();
        const top = root.body || root;
        if (!top || !top.contains(el)) return '';
        const walker = el.ownerDocument.createTreeWalker(top, NodeFilter.SHOW_ALL);
        walker.currentNode = el;
        for (let steps = 0; steps < 200; ++steps) {
            const node = walker.previousNode();
            if (!node) return '';
            if (node.nodeType === Node.ELEMENT_NODE) {
                if (kFields.has(node.localName) || node.isContentEditable) return '';
                continue;
            }
            if (node.nodeType !== Node.TEXT_NODE) continue;
            const parent = node.parentElement;
            if (!parent || kSkipped.has(parent.localName) || parent.closest('textarea, select')) {
                continue;
            }
            const text = clean(node.textContent);
            if (text) return text.slice(-80);
        }
        return '';
    }

    function maskedOf(el) {
        try {
            const style = el.ownerDocument.defaultView.getComputedStyle(el);
            const security = style.getPropertyValue('-webkit-text-security');
            return !!security && security !== 'none';
        } catch (e) {
            return false;
        }
    }

    function describeField(el, withValue) {
        const input = isInput(el);
        const kind = input ? 'input' : isTextArea(el) ? 'textarea' : 'editable';
        const max = input || isTextArea(el) ? el.maxLength : -1;
        return {
            kind,
            type: typeOf(el),
            name: el.getAttribute('name') || '',
            id: el.id || '',
            label: labelOf(el),
            placeholder: el.getAttribute('placeholder') || '',
            autocomplete: el.getAttribute('autocomplete') || '',
            ariaLabel: clean(el.getAttribute('aria-label')),
            title: clean(el.getAttribute('title')),
            context: contextOf(el),
            masked: maskedOf(el),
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

    function send(key, field, text) {
        if (isTop) {
            report(key, field, text);
            return;
        }
        try {
            window.top.velmoraFields.relay(key, field, text);
        } catch (e) {
            // The top frame is of another origin: its world is out of reach.
        }
    }

    function report(key, field, text) {
        if (bridge) {
            bridge.typed(key, field, text);
        } else if (queued.length < 100) {
            queued.push([key, field, text]);
        }
    }

    // A field whose text may be reported: a text area, an editable element, an input of type
    // text or search, as it is now.
    function mayReport(field) {
        return !isInput(field) || kReportedTypes.has(typeOf(field));
    }

    // The user's last action that puts text into a field, as this world saw it before the
    // page's own listeners: {field, kind, key, data}. The input it causes must match it.
    let action = null;

    const fieldOf = (event) => editable(event.composedPath()[0] || event.target);

    function onAction(kind, event) {
        if (!event.isTrusted) return;
        let data = '';
        if (kind === 'paste') {
            data = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
        } else if (kind === 'drop') {
            data = event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
        }
        action = {field: fieldOf(event), kind, key: event.key || '', data};
    }

    const single = (text) => [...text].length === 1;

    // Whether the trusted beforeinput event comes of the user's action (and uses it up).
    function fromUser(event, field) {
        if (byProgram(field)) return true;
        const type = event.inputType || '';
        // No script can make these: they come of the keyboard's composition or the engine's
        // own spelling menu.
        if (type === 'insertCompositionText' || type === 'insertFromComposition' ||
            type === 'deleteCompositionText' || type === 'insertReplacementText') {
            return true;
        }
        const a = action;
        if (!a || a.field !== field) return false;
        let matches = false;
        if (a.kind === 'key') {
            if (type === 'insertText') {
                const data = event.data || '';
                matches = data === a.key || (!single(a.key) && single(data));
            } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
                matches = a.key === 'Enter';
            } else if (type.startsWith('delete')) {
                matches = a.key === 'Backspace' || a.key === 'Delete';
            } else if (type === 'historyUndo' || type === 'historyRedo') {
                matches = true;
            }
        } else if (a.kind === 'paste') {
            matches = type.startsWith('insertFromPaste') ||
                (type === 'insertText' && (event.data || '') === a.data);
        } else if (a.kind === 'drop') {
            matches = type === 'insertFromDrop' || type === 'deleteByDrag';
        } else if (a.kind === 'cut') {
            matches = type === 'deleteByCut';
        }
        if (matches) action = null;
        return matches;
    }

    // Fields this document reported: key -> {field (weak), json and text (the last report),
    // typed (what the user left in it)}.
    const reported = new Map();
    // Fields the page wrote into itself; never the user's again on this page.
    const planted = new WeakSet();
    const judged = new WeakMap();  // field -> whether its pending input is the user's

    function keyOf(field) {
        let key = keys.get(field);
        if (!key) {
            key = `${documentKey}:${nextKey++}`;
            keys.set(field, key);
        }
        return key;
    }

    // Reports the field as it is now, with typed (what the user's input left in it; a later
    // change by the page's script is not the user's); nothing when that was said already.
    function reportField(field, key, typed) {
        const described = describeField(field, false);
        const byUser = !planted.has(field);
        described.byUser = byUser;
        const text = byUser && mayReport(field) ? typed : '';
        const json = JSON.stringify(described);
        const entry = reported.get(key);
        if (entry && entry.json === json && entry.text === text) return;
        if (!entry && reported.size >= 200) return;
        reported.set(key, {field: new WeakRef(field), json, text, typed});
        send(key, json, text);
        watchChanges();
    }

    function onBeforeInput(event) {
        if (!event.isTrusted) return;
        const field = fieldOf(event);
        if (field) judged.set(field, fromUser(event, field));
    }

    function onInput(event) {
        if (!event.isTrusted) return;
        const field = fieldOf(event);
        if (!field) return;
        const user = judged.get(field) === true;
        judged.delete(field);
        if (!user) planted.add(field);
        const key = keys.get(field);
        // A field the user never typed into is nobody's business.
        if (!user && !key) return;
        if (!user || !mayReport(field)) {
            if (key) reportField(field, key, '');
            return;
        }
        reportField(field, keyOf(field), textOf(field).slice(0, kMaxReported));
    }

    // The fields reported, again, when anything of the page changes: a field that turns into
    // a password or gets masked after the typing is a secret all the same.
    let observer = null;
    let recheckQueued = false;
    function recheck() {
        recheckQueued = false;
        for (const [key, entry] of reported) {
            const field = entry.field.deref();
            if (field && field.isConnected) reportField(field, key, entry.typed);
        }
    }
    function queueRecheck() {
        if (recheckQueued) return;
        recheckQueued = true;
        setTimeout(recheck, 0);
    }
    function watchChanges() {
        if (observer) return;
        observer = new MutationObserver(queueRecheck);
        observer.observe(document, {attributes: true, childList: true, subtree: true});
    }

    for (const [type, kind] of [['keydown', 'key'], ['keypress', 'key'], ['paste', 'paste'],
                                ['drop', 'drop'], ['cut', 'cut']]) {
        window.addEventListener(type, (event) => onAction(kind, event), true);
    }
    window.addEventListener('beforeinput', onBeforeInput, true);
    window.addEventListener('input', onInput, true);
    window.addEventListener('focusout', () => {
        if (reported.size > 0) queueRecheck();
    }, true);
    window.addEventListener('pagehide', () => {
        if (reported.size > 0) recheck();
    }, true);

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
    let last = null;  // {el, value, serial}: the field typed into last, and what it held before

    // Fields the program was asked to remember (the picker's, the context menu's), by token.
    const remembered = new Map();
    let nextToken = 0;
    function remember(el) {
        const token = ++nextToken;
        remembered.set(token, new WeakRef(el));
        if (remembered.size > 16) remembered.delete(remembered.keys().next().value);
        return token;
    }

    // The field the user opened the context menu on, as the engine told it to this world
    // before the page's own listeners (which may move the focus once the menu is up).
    let menuField = null;
    function noteMenu(el) {
        if (isTop) menuField = el ? new WeakRef(el) : null;
    }
    window.addEventListener('contextmenu', (event) => {
        if (!event.isTrusted) return;
        const el = editable(event.composedPath()[0] || event.target);
        if (isTop) {
            noteMenu(el);
            return;
        }
        try {
            window.top.velmoraFields.noteMenu(el);
        } catch (e) {
            // The top frame is of another origin: the program cannot reach this frame anyway.
        }
    }, true);

    const isFocused = (el) => el.isConnected && editable(deepActive(document, true)) === el;

    // The focused editable field's description, with its value; null without one. remember:
    // the field is the one describeChosen names later, by the token the description carries.
    function describe(remembering) {
        pending = null;
        const el = editable(deepActive(document, true));
        if (!el) return null;
        pending = el;
        const described = describeField(el, true);
        if (remembering) described.token = remember(el);
        return described;
    }

    // The token of the field the last context menu was opened on; 0 without one.
    function rememberMenu() {
        const el = menuField ? menuField.deref() : null;
        menuField = null;
        return el && el.isConnected ? remember(el) : 0;
    }

    // The field remembered by token, described again (with a token of its own, for a picker
    // opened from the menu), when it still has the focus; {moved: true} when another field
    // has it (or none), null when it is gone.
    function describeChosen(token) {
        pending = null;
        const ref = remembered.get(token);
        const el = ref ? ref.deref() : null;
        if (!el || !el.isConnected) return null;
        if (!isFocused(el)) return {moved: true};
        pending = el;
        const described = describeField(el, true);
        described.token = token;
        return described;
    }

    const isBlank = (c) => /\s/.test(c);

    // Types text into the field describe() returned, as input. replaceValue: in place of the
    // field's whole value, after afterPrefix when the value begins with it (blanks before it
    // kept); otherwise at the caret, in place of the selection, and with separate a blank
    // before it when the text before the caret ends in none. serial names the insertion for
    // inserted() and undo(). "changed" when it went in;
    // "moved" when the field lost the focus meanwhile; "too-long" when the field's maxlength
    // would cut it; "blocked" when the page cancelled the input; "none" without a field.
    function insert(text, replaceValue, afterPrefix, separate, serial) {
        const el = pending;
        pending = null;
        last = null;
        if (!el) return 'none';
        if (!isFocused(el)) return 'moved';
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
            if (separate && !replaceValue && start === end && start > 0 &&
                !isBlank(value[start - 1]) && text && !isBlank(text[0])) {
                text = ' ' + text;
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
            asProgram(el, () => doc.execCommand('insertText', false, text));
            const changed = el.value !== value || value.slice(start, end) === text;
            if (changed) last = {el, value, serial};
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
        if (separate && !replaceValue && selection && selection.isCollapsed && text &&
            !isBlank(text[0])) {
            const range = selection.getRangeAt(0).cloneRange();
            range.setStart(el, 0);
            const preceding = range.toString();
            if (preceding && !isBlank(preceding[preceding.length - 1])) text = ' ' + text;
        }
        asProgram(el, () => doc.execCommand('insertText', false, text));
        const changed = el.textContent !== before || text === '';
        if (changed) last = {el, value: null, serial};
        return changed ? 'changed' : 'blocked';
    }

    // What the field of insertion serial holds now (after the page's own handlers), or null
    // when another insertion came since.
    function inserted(serial) {
        const el = last && last.serial === serial && last.el;
        return el && el.isConnected ? textOf(el) : null;
    }

    // Puts back what the field of insertion serial held before, as input, so that the page
    // follows; true when it holds that again. restore(serial) then sets it once more, without
    // the page, when the page's handlers made something else of it meanwhile.
    function undo(serial) {
        const p = last;
        if (!p || p.serial !== serial || p.value === null || !p.el.isConnected) return false;
        const el = p.el;
        if (el.value !== p.value) {
            el.focus();
            el.select();
            asProgram(el, () => {
                if (p.value) {
                    el.ownerDocument.execCommand('insertText', false, p.value);
                } else {
                    el.ownerDocument.execCommand('delete');
                }
            });
        }
        return restore(serial, true);
    }

    function restore(serial, keep) {
        const p = last;
        if (!p || p.serial !== serial || p.value === null || !p.el.isConnected) return false;
        if (!keep) last = null;
        if (p.el.value !== p.value) p.el.value = p.value;
        return p.el.value === p.value;
    }

    // A frame of the top frame's origin hands on what was typed into it; its fields belong to
    // this page's visit (the program counts the texts of a visit by the key's first part).
    function relay(key, field, text) {
        if (isTop) report(`${documentKey}:${String(key)}`, String(field), String(text));
    }

    globalThis.velmoraFields =
        Object.freeze({describe, describeChosen, rememberMenu, noteMenu, insert, inserted,
                                            undo, restore, relay});
})();
