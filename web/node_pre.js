// Put in front of the programs built for node. This emscripten loads its WebAssembly with
// fetch() whenever the function exists, which node has had since version 18 for the web's
// addresses, not for file paths; without it the module is read from its file, as it should be.
if (typeof process === 'object' && typeof fetch === 'function') {
  globalThis.fetch = undefined;
}

// The signals that end a run (host/run/signal_watch.cpp): while a run watches them, each sets
// the watch's flag, an int at `flag` in the program's shared memory, to its number; the run
// then finishes its pass and completes its outputs, as natively. (Node resets an ignored SIGHUP
// when it starts, so nohup does not keep a run under node.)
Module['mazewalkWatchSignals'] = function(flag) {
  const numbers = {SIGHUP: 1, SIGINT: 2, SIGQUIT: 3, SIGTERM: 15};
  Module['mazewalkSignalListeners'] = Object.keys(numbers).map(function(name) {
    const listener = function() { Atomics.store(HEAP32, flag >> 2, numbers[name]); };
    process.on(name, listener);
    return [name, listener];
  });
};
Module['mazewalkUnwatchSignals'] = function() {
  Module['mazewalkSignalListeners'].forEach(function(entry) {
    process.removeListener(entry[0], entry[1]);
  });
};
