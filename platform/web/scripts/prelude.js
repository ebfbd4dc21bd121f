// Velmora's page-script prelude: what every page script of the program needs, written once.
// The program puts this text before each of its scripts (InstallPageScript), so that every
// script finds it in the isolated world of its frame whichever of them runs first; the first
// copy to run defines it and the others keep that one.
(() => {
    'use strict';
    if (globalThis.velmoraCommon) return;

    // By name rather than instanceof: an element of a same-origin frame has its own
    // constructors.
    const isTextArea = (el) => !!el && el.localName === 'textarea';
    const isInput = (el) => !!el && el.localName === 'input';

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

    // The program's own input (a text the user picked, a transliteration) is the user's, not
    // the page's: the scripts run it through asProgram, and the field report asks byProgram.
    let programField = null;
    function asProgram(el, edit) {
        const before = programField;
        programField = el;
        try {
            return edit();
        } finally {
            programField = before;
        }
    }
    const byProgram = (el) => programField !== null && programField === el;

    globalThis.velmoraCommon = Object.freeze({isTextArea, isInput, deepActive, asProgram, byProgram});
})();
