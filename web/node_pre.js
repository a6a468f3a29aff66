// Put in front of the programs built for node. This emscripten loads its WebAssembly with
// fetch() whenever the function exists, which node has had since version 18 for the web's
// addresses, not for file paths; without it the module is read from its file, as it should be.
if (typeof process === 'object' && typeof fetch === 'function') {
  globalThis.fetch = undefined;
}

// The rest is the process's own, on node's main thread; the program's threads load this file
// too, as workers.
if (typeof process === 'object' && !Module['ENVIRONMENT_IS_PTHREAD']) {
  (function() {
    const fs = require('fs');
    const tty = require('tty');

    // Node answers SIGUSR1 by opening its inspector, which any local user can attach to and run
    // code in, and the run goes on. Natively its default action ends the process at once
    // (README's "How a run ends"). A listener takes the signal from the inspector; it then leaves
    // the signal to that default, as node does once no listener is left, and raises it again.
    const endAtOnce = function() {
      process.removeListener('SIGUSR1', endAtOnce);
      process.kill(process.pid, 'SIGUSR1');
      process.exit(128 + 10);  // not reached where the default action ended the process
    };
    process.on('SIGUSR1', endAtOnce);

    // A standard descriptor that was closed (`>&-`) node opens on /dev/null, for reading and
    // writing, before any script runs: the program would then write into nothing without a
    // failure. A shell gives /dev/null one way only (but for `<>`), so these are node's.
    const accessModes = 3;  // O_ACCMODE
    const readAndWrite = 2;  // O_RDWR
    const heldForNode = [0, 1, 2].filter(function(descriptor) {
      try {
        const flags = /^flags:\s*([0-7]+)$/m.exec(
          fs.readFileSync('/proc/self/fdinfo/' + descriptor, 'utf8'));
        return fs.readlinkSync('/proc/self/fd/' + descriptor) === '/dev/null' && flags !== null &&
          (parseInt(flags[1], 8) & accessModes) === readAndWrite;
      } catch (error) {
        return false;
      }
    });

    Module['onRuntimeInitialized'] = function() {
      if (typeof NODERAWFS === 'undefined') return;  // the program has no files of the machine's
      // As natively (host/common/standard_output.h), the program's own stream for a closed one
      // is /dev/null opened for the other direction, so that using it fails as on a closed
      // descriptor; node's stays where it is, so that no file opened later takes its number.
      heldForNode.forEach(function(descriptor) {
        FS.streams[descriptor].nfd = fs.openSync('/dev/null', descriptor === 0 ? 'w' : 'r');
      });

      // The file layer reads and writes every file it opens at a position of its own, which a
      // pipe, a FIFO, a socket or a terminal refuses ("Invalid seek"): those are read and written
      // in order instead, and cannot be sought in, as natively.
      const open = FS.open;
      FS.open = function() {
        const stream = open.apply(this, arguments);
        if (stream.nfd === undefined) return stream;
        let status;
        try {
          status = fs.fstatSync(stream.nfd);
        } catch (error) {
          return stream;
        }
        if (status.isFile()) return stream;
        stream.seekable = false;
        stream.inOrderOnly = status.isFIFO() || status.isSocket() || tty.isatty(stream.nfd);
        return stream;
      };
      const seek = FS.llseek;
      FS.llseek = function(stream) {
        if (stream.inOrderOnly) throw new FS.ErrnoError(ERRNO_CODES.ESPIPE);
        return seek.apply(this, arguments);
      };
    };
  })();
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
