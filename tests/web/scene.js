// The scene of the screenshot tests, applied inside the page as the editor would send it: the six
// example EQ bands on, one saturation band, fixed input and output spectra; `dark` also selects the
// cut/boost phase mode. Shared by the Chromium and WebKitGTK screenshot tests (evaluated as a script).

/* exported applyScene */
function applyScene(dark) {
    const backend = window.__JUCE__.backend;
    const set = (kind, id, value) =>
        backend.emitByBackend(`__juce__${kind}${id}`, JSON.stringify({ eventType: "valueChanged", value }));
    for (let n = 1; n <= 6; ++n) set("toggle", `b${n}_on`, true);
    set("toggle", "kb3_on", true);
    set("slider", "kb3_gain", 5);
    set("slider", "kb3_q", 0.8);
    if (dark) set("comboBox", "phaseMode", 1);
    // A speech-like spectrum: falling with frequency, with two resonances.
    const spectrum = (offset) => Array.from({ length: 240 }, (_, i) => {
        const octave = (i / 239) * Math.log2(1000);
        const bump = 6 * Math.exp(-(((octave - 3.2) / 0.5) ** 2)) + 4 * Math.exp(-(((octave - 6.1) / 0.7) ** 2));
        return -34 - 2.2 * octave + bump + offset + 1.5 * Math.sin(i * 0.7);
    });
    backend.emitByBackend("analyzerPre", JSON.stringify(spectrum(0)));
    backend.emitByBackend("analyzer", JSON.stringify(spectrum(-3)));
}
