// Put in front of the programs built for node. This emscripten loads its WebAssembly with
// fetch() whenever the function exists, which node has had since version 18 for the web's
// addresses, not for file paths; without it the module is read from its file, as it should be.
if (typeof process === 'object' && typeof fetch === 'function') {
  globalThis.fetch = undefined;
}
