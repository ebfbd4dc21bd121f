// Velmora's form filling for a queue of messages: the number and the message fields of the page
// found (by a description remembered for the site, else by their kind, name and label), the
// number and the text typed in as input, the focus given to the first empty field of the same
// form (the captcha, as a rule), and the user's own submit of that form noticed.
//
//   find(remembered)        -> {found: 'ok', number: {...}, message: {...}} with each field's
//                              maxLength, value, placeholder and description; 'none', 'many'
//                              or 'missing-number' / 'missing-message' (a remembered field the
//                              page no longer has) otherwise
//   fill(number, afterPrefix, text) -> {result: 'ok', value} after typing both into the fields
//                              find() chose; 'moved' when they went meanwhile
//   takeSubmitted()         -> true once after the user submitted the filled form
//   takeLastSend()          -> {number, text} once after the user submitted another form with
//                              one number field holding a number and one message field holding
//                              text (a message sent without the queue), else null
//   draftOf(remembered)     -> {host, number, text}: what the user typed into the site's number
//                              and message fields and did not send (each only when typed by the
//                              user's own keys, paste or drop; empty texts when nothing is)
//   restore(number, text)   -> types a draft back into the fields find() chose: 'ok' or why not
//   forget()                -> nothing is filled or watched any more
//
// The program injects this file into the engine's isolated world (ApplicationWorld) of every
// frame; the page can neither see nor call it, and it never sees the queue, the other
// recipients or the remembered fields: only the two texts, as typed input. It types only into
// fields of the top frame or of frames of the page's own origin, never into a password, hidden,
// zero-sized, off-screen, read-only or masked field, nor into a field named or labelled as a
// code, a password or a captcha. A submit counts only when it follows, within a moment, the
// user's own click on a submit button of the filled form or the user's own Enter in it
// (trusted events); a page's dispatched events, its click() and its requestSubmit() do not.
(() => {
    'use strict';
    if (globalThis.velmoraFill || window !== window.top) return;

    const kNumberWords = /(phone|msisdn|number|номер|телефон|^to$|recipient|получател)/i;
    const kMessageWords = /(message|text|sms|msg|сообщени|текст)/i;
    // Never typed into: secrets (issue of planted texts) and captchas, which are the user's.
    const kSecretWords =
        /(pass|парол|otp|pin|пин|cvv|cvc|код|code|captcha|капч|secret|token|e-?mail|почт)/i;
    const kTextTypes = new Set(['text', 'tel', 'search', '']);
    const kGestureMs = 1500;

    let chosen = null;  // {number, message, form}
    let gesture = null;  // {form, time}
    let submitted = false;
    let lastSend = null;
    const watched = new WeakSet();
    // The fields the user typed into (own keys, paste, drop: an input event right after one of
    // those in the same field; a page's execCommand gives none).
    let userTyped = new WeakSet();
    let userKey = null;  // {target, time}

    const clean = (s) => String(s || '').replace(/\s+/g, ' ').trim();

    function labelOf(el) {
        const parts = [];
        if (el.labels) for (const l of el.labels) parts.push(l.textContent);
        for (const a of ['aria-label', 'placeholder', 'title']) {
            const v = el.getAttribute(a);
            if (v) parts.push(v);
        }
        const by = el.getAttribute('aria-labelledby');
        if (by) {
            for (const id of by.split(/\s+/)) {
                const named = el.ownerDocument.getElementById(id);
                if (named) parts.push(named.textContent);
            }
        }
        return clean(parts.join(' ')).slice(0, 200);
    }

    function describe(el) {
        return {
            tag: el.localName,
            type: el.localName === 'input' ? el.type : '',
            name: clean(el.getAttribute('name')).slice(0, 100),
            id: clean(el.id).slice(0, 100),
            label: labelOf(el),
        };
    }

    // The documents the program may type into: the top one and those of same-origin frames
    // (a frame of another origin has no contentDocument here).
    function documents() {
        const docs = [document];
        for (let i = 0; i < docs.length; ++i) {
            for (const frame of docs[i].querySelectorAll('iframe, frame')) {
                let inner = null;
                try {
                    inner = frame.contentDocument;
                } catch (e) {
                    inner = null;
                }
                if (inner && inner.location && inner.location.origin === location.origin) {
                    docs.push(inner);
                }
            }
        }
        return docs;
    }

    // Where el lies in the top frame, through the frames of our origin.
    function topRect(el) {
        const r = el.getBoundingClientRect();
        let left = r.left;
        let top = r.top;
        let win = el.ownerDocument.defaultView;
        while (win && win !== window && win.frameElement) {
            const f = win.frameElement.getBoundingClientRect();
            left += f.left;
            top += f.top;
            win = win.parent;
        }
        return {left, top, width: r.width, height: r.height};
    }

    function visible(el) {
        const r = topRect(el);
        if (r.width < 2 || r.height < 2) return false;
        const scrollW = Math.max(document.documentElement.scrollWidth, innerWidth);
        const scrollH = Math.max(document.documentElement.scrollHeight, innerHeight);
        if (r.left + r.width <= 0 || r.top + r.height <= 0 || r.left >= scrollW ||
            r.top >= scrollH) {
            return false;
        }
        for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
            const s = e.ownerDocument.defaultView.getComputedStyle(e);
            if (s.visibility === 'hidden' || s.display === 'none' || Number(s.opacity) < 0.1) {
                return false;
            }
        }
        return true;
    }

    function secret(el) {
        const style = el.ownerDocument.defaultView.getComputedStyle(el);
        const mask = style.webkitTextSecurity || style.getPropertyValue('-webkit-text-security');
        if (mask && mask !== 'none') return true;
        const auto = (el.getAttribute('autocomplete') || '').toLowerCase();
        if (/one-time-code|password|^cc-/.test(auto)) return true;
        const d = describe(el);
        return kSecretWords.test(`${d.name} ${d.id} ${d.label}`);
    }

    // A field the program may type into.
    function typable(el) {
        if (!el || !el.isConnected || el.disabled || el.readOnly) return false;
        if (el.localName === 'input') {
            if (!kTextTypes.has(el.type)) return false;
        } else if (el.localName !== 'textarea') {
            return false;
        }
        return visible(el) && !secret(el);
    }

    function fields() {
        const all = [];
        for (const doc of documents()) {
            for (const el of doc.querySelectorAll('input, textarea')) {
                if (typable(el)) all.push(el);
            }
        }
        return all;
    }

    const words = (el) => {
        const d = describe(el);
        return `${d.name} ${d.id} ${d.label}`;
    };
    const isNumberField = (el) =>
        el.localName === 'input' && (el.type === 'tel' || kNumberWords.test(words(el)));
    const isMessageField = (el) =>
        el.localName === 'textarea' || (!isNumberField(el) && kMessageWords.test(words(el)));

    // The remembered field: the same element with the same id and name (a field renamed is
    // another field), or, for one with neither, the same label.
    function sameField(d, r) {
        if (!r || d.tag !== r.tag) return false;
        if (r.id || r.name) return d.id === (r.id || '') && d.name === (r.name || '');
        return !!r.label && d.label === r.label;
    }

    function byDescription(all, remembered) {
        const hits = all.filter((el) => sameField(describe(el), remembered));
        return hits.length === 1 ? hits[0] : null;
    }

    function summary(el) {
        return {
            maxLength: el.maxLength,
            value: el.value,
            placeholder: el.getAttribute('placeholder') || '',
            description: describe(el),
        };
    }

    function find(remembered) {
        chosen = null;
        const all = fields();
        let number = null;
        let message = null;
        if (remembered && remembered.number) {
            number = byDescription(all, remembered.number);
            if (!number) return {found: 'missing-number'};
        }
        if (remembered && remembered.message) {
            message = byDescription(all, remembered.message);
            if (!message) return {found: 'missing-message'};
        }
        if (!number) {
            const numbers = all.filter(isNumberField);
            if (numbers.length === 0) return {found: 'none'};
            if (numbers.length > 1) return {found: 'many'};
            number = numbers[0];
        }
        if (!message) {
            const messages = all.filter((el) => el !== number && isMessageField(el));
            if (messages.length === 0) return {found: 'none'};
            if (messages.length > 1) return {found: 'many'};
            message = messages[0];
        }
        chosen = {number, message, form: number.form || null};
        return {found: 'ok', number: summary(number), message: summary(message)};
    }

    // Types text into el as input, in place of its value (after afterPrefix when the value
    // begins with it: a mask's "+7").
    function type(el, text, afterPrefix) {
        const value = el.value;
        let start = 0;
        const lead = value.length - value.trimStart().length;
        if (afterPrefix && value.startsWith(afterPrefix, lead)) start = lead + afterPrefix.length;
        el.focus();
        el.setSelectionRange(start, value.length);
        el.ownerDocument.execCommand('insertText', false, text);
    }

    function watch(doc) {
        if (watched.has(doc)) return;
        watched.add(doc);
        const win = doc.defaultView;
        win.addEventListener('click', onClick, true);
        win.addEventListener('keydown', onKey, true);
        win.addEventListener('submit', onSubmit, true);
        for (const type of ['keydown', 'paste', 'drop']) {
            win.addEventListener(type, (event) => {
                if (event.isTrusted) userKey = {target: event.target, time: performance.now()};
            }, true);
        }
        win.addEventListener('input', (event) => {
            if (!event.isTrusted || !userKey || userKey.target !== event.target) return;
            if (performance.now() - userKey.time > kGestureMs) return;
            userTyped.add(event.target);
        }, true);
    }

    function fill(number, afterPrefix, text) {
        if (!chosen || !typable(chosen.number) || !typable(chosen.message)) return {result: 'moved'};
        const {number: n, message: m, form} = chosen;
        type(n, String(number), String(afterPrefix || ''));
        type(m, String(text), '');
        watch(n.ownerDocument);
        // The first empty field of the same form that the user is to fill (the captcha).
        let next = null;
        if (form) {
            for (const el of form.querySelectorAll('input, textarea')) {
                if (el === n || el === m || el.value !== '' || el.disabled || el.readOnly) continue;
                if (el.localName === 'input' && !kTextTypes.has(el.type) && el.type !== 'number') {
                    continue;
                }
                if (visible(el)) {
                    next = el;
                    break;
                }
            }
        }
        if (next) next.focus();
        gesture = null;
        submitted = false;
        return {result: 'ok', value: n.value, message: m.value};
    }

    const filledForm = () => (chosen && chosen.number.isConnected ? chosen.number.form : null);

    // The user's own click on a form's submit button, or Enter in one of its fields.
    function onClick(event) {
        if (!event.isTrusted) return;
        const button = event.target && event.target.closest &&
            event.target.closest('button, input[type=submit], input[type=image]');
        if (!button || !button.form) return;
        if (button.localName === 'button' && button.type !== 'submit') return;
        gesture = {form: button.form, time: performance.now()};
    }

    function onKey(event) {
        if (!event.isTrusted || event.key !== 'Enter') return;
        const el = event.target;
        if (!el || !el.form || el.localName !== 'input') return;
        gesture = {form: el.form, time: performance.now()};
    }

    // A form sent without the queue: its one number field and one message field, when the
    // number field holds something like a number and the message field text.
    function sendOf(form) {
        const all = [...form.querySelectorAll('input, textarea')].filter(typable);
        const numbers = all.filter(isNumberField);
        const messages = all.filter((el) => !numbers.includes(el) && isMessageField(el));
        if (numbers.length !== 1 || messages.length !== 1) return null;
        const number = numbers[0].value;
        const text = messages[0].value;
        if (number.replace(/\D/g, '').length < 10 || text.trim() === '') return null;
        return {number: number.slice(0, 40), text: text.slice(0, 5000)};
    }

    function onSubmit(event) {
        const form = event.target;
        if (!event.isTrusted || !gesture || gesture.form !== form) return;
        if (performance.now() - gesture.time > kGestureMs) return;
        gesture = null;
        // What was sent is no draft.
        for (const el of form.querySelectorAll('input, textarea')) userTyped.delete(el);
        if (form === filledForm()) {
            submitted = true;
        } else {
            lastSend = sendOf(form);
        }
    }

    watch(document);

    function takeSubmitted() {
        const was = submitted;
        submitted = false;
        return was;
    }

    function draftOf(remembered) {
        const before = chosen;
        const found = find(remembered);
        const picked = chosen;
        chosen = before;
        const draft = {host: location.host, number: '', text: ''};
        if (found.found !== 'ok' || !picked) return draft;
        if (userTyped.has(picked.number)) draft.number = picked.number.value.slice(0, 40);
        if (userTyped.has(picked.message)) draft.text = picked.message.value.slice(0, 5000);
        if (draft.number.trim() === '' && draft.text.trim() === '') draft.number = draft.text = '';
        return draft;
    }

    function restore(number, text) {
        if (!chosen || !typable(chosen.number) || !typable(chosen.message)) return 'moved';
        const {number: n, message: m} = chosen;
        chosen = null;
        if (number) type(n, String(number), '');
        if (text) type(m, String(text), '');
        // Typed back for the user, and the user's again.
        if (number) userTyped.add(n);
        if (text) userTyped.add(m);
        return 'ok';
    }

    function takeLastSend() {
        const was = lastSend;
        lastSend = null;
        return was;
    }

    function forget() {
        chosen = null;
        gesture = null;
        submitted = false;
    }

    globalThis.velmoraFill =
        Object.freeze({find, fill, takeSubmitted, takeLastSend, draftOf, restore, forget});
})();
