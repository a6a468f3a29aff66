// The page's side of the walk-through: it starts the program (on a web worker of its own, so
// this page's event loop never waits for it), puts the display on the canvas at every frame the
// browser draws, and types the keys it gets on the emulated keyboard.
//
//   index.html                       the walk, with the keyboard, at 35 passes a second
//   index.html?script=URL&pace=max   a key script played, unpaced (pace=N: N passes a second)
//   index.html?reference             drawn by the straightforward exact path
//
// window.mazewalk tells how the run goes: started, ended, status, and at the end the trace and
// the recording of the walk (a key script to replay anywhere), both also offered for download.
'use strict';

const kWidth = 320;
const kHeight = 200;
const kPictureBytes = kWidth * kHeight * 4;
const kWindowPace = 35;
const kBadInput = 2;  // the exit status of a script refused before the run

const parameters = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const statusLine = document.getElementById('status');
const context = canvas.getContext('2d');
const image = context.createImageData(kWidth, kHeight);

window.mazewalk = { started: false, ended: false, status: null, trace: '', recording: '' };

function show(text, downloads = []) {
  statusLine.textContent = text;
  for (const { name, text: content } of downloads) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([content], { type: 'text/plain' }));
    link.download = name;
    link.textContent = name;
    statusLine.append(link);
  }
}

// As the command line has it: "max" runs unpaced; the program refuses a pace out of its range.
function pace() {
  return parameters.get('pace') ?? String(kWindowPace);
}

// The native program's options, one a line: the page's run is the same command line.
function commandLine(scriptPath) {
  const words = ['--pace', pace(), '--trace', '/mazewalk.trace', '--record', '/mazewalk.keys'];
  if (scriptPath !== '') words.push('--headless', '--script', scriptPath);
  if (parameters.has('reference')) words.push('--reference');
  return words.join('\n');
}

function readFile(path) {
  try {
    return Module.FS.readFile(path, { encoding: 'utf8' });
  } catch {
    return '';  // not written: the run was refused before it started
  }
}

function finish(status) {
  Object.assign(window.mazewalk, {
    ended: true,
    status,
    trace: readFile('/mazewalk.trace'),
    recording: readFile('/mazewalk.keys'),
  });
  const downloads = [
    { name: 'mazewalk.trace', text: window.mazewalk.trace },
    { name: 'mazewalk.keys', text: window.mazewalk.recording },
  ].filter((file) => file.text !== '');
  const how =
    status === 0 ? 'The walk has ended.' : `The walk has ended with status ${status}. ${lastError}`;
  show(`${how} Reload the page to walk again.`, downloads);
}

function present() {
  Module._mazewalk_repeat_keys();
  const at = Module._mazewalk_picture();
  // Copied: an image cannot take its pixels from memory shared with the worker.
  image.data.set(Module.HEAPU8.subarray(at, at + kPictureBytes));
  context.putImageData(image, 0, 0);
  const status = Module._mazewalk_finish();
  if (status < 0) {
    requestAnimationFrame(present);
  } else {
    finish(status);
  }
}

async function start() {
  const scriptUrl = parameters.get('script');
  let scriptPath = '';
  if (scriptUrl !== null) {
    const response = await fetch(scriptUrl);
    if (!response.ok) throw new Error(`${scriptUrl}: ${response.status} ${response.statusText}`);
    // The program reads it as the other hosts do, from a file (here in the page's memory).
    scriptPath = '/script.keys';
    Module.FS.writeFile(scriptPath, await response.text());
  }
  const refused = Module.ccall('mazewalk_start', 'number', ['string'], [commandLine(scriptPath)]);
  if (refused !== 0) {
    finish(refused);
    return;
  }
  window.mazewalk.started = true;
  show(scriptUrl !== null ? `Playing ${scriptUrl}` : '');
  canvas.focus();
  requestAnimationFrame(present);
}

// --- the keyboard ---------------------------------------------------------------------------

const pcKeysHeld = new Set();  // codes whose press went to the emulated keyboard
const pageKeysHeld = new Set();  // Alt+Enter: the page's own, its release too

function running() {
  return window.mazewalk.started && !window.mazewalk.ended;
}

function keyCall(name, code) {
  return Module.ccall(name, 'number', ['string'], [code]) !== 0;
}

// Browser shortcuts and the function keys keep what they do in the browser; the emulated
// keyboard gets them all the same.
function leftToTheBrowser(event) {
  return event.ctrlKey || event.metaKey || /^F\d+$/.test(event.code);
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}

addEventListener('keydown', (event) => {
  if (!running()) return;
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    event.preventDefault();
    pageKeysHeld.add(event.code);
    if (!event.repeat) toggleFullScreen();
    return;
  }
  // The browser's own repeats are not sent: the emulated keyboard repeats by itself.
  if (event.repeat) {
    if (pcKeysHeld.has(event.code) && !leftToTheBrowser(event)) event.preventDefault();
    return;
  }
  if (!keyCall('mazewalk_key_down', event.code)) return;
  pcKeysHeld.add(event.code);
  if (!leftToTheBrowser(event)) event.preventDefault();
});

addEventListener('keyup', (event) => {
  if (pageKeysHeld.delete(event.code)) {
    event.preventDefault();
    return;
  }
  if (!running()) return;
  if (keyCall('mazewalk_key_up', event.code)) {
    pcKeysHeld.delete(event.code);
    event.preventDefault();
  }
});

// A page that loses the keyboard never hears of the keys let go meanwhile.
function releaseKeys() {
  if (!running()) return;
  Module._mazewalk_release_keys();
  pcKeysHeld.clear();
}
addEventListener('blur', releaseKeys);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseKeys();
});

// --- loading --------------------------------------------------------------------------------

// The program's memory is shared with its worker, which browsers allow only to a page served
// with cross-origin isolation (scripts/web serves it so).
// The program's own last complaint (its lines start "mazewalk: "), to show at the end; the
// runtime's notes go to the console only.
let lastError = '';

var Module = {
  print: (text) => console.log(text),
  printErr: (text) => {
    if (text.startsWith('mazewalk: ')) lastError = text;
    console.error(text);
  },
  onRuntimeInitialized: () => {
    start().catch((error) => {
      Object.assign(window.mazewalk, { ended: true, status: kBadInput });
      show(`The walk could not start: ${error.message}`);
    });
  },
};

if (self.crossOriginIsolated) {
  const program = document.createElement('script');
  program.src = 'mazewalk.js';
  program.onerror = () => show('mazewalk.js could not be loaded.');
  document.body.append(program);
} else {
  show('This page must be served with cross-origin isolation: start it with scripts/web.');
}
