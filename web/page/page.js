// The page's side of the walk-through: it starts the program (on a web worker of its own, so
// this page's event loop never waits for it), puts the display on the canvas when it changed,
// types the keys it gets on the emulated keyboard, and says under the picture what to do.
//
//   index.html                       the walk, with the keyboard, at 35 passes a second
//   index.html?script=URL&pace=max   a key script played, unpaced (pace=N: N passes a second)
//   index.html?script=URL&from=N     the same, watched from pass N, paused
//   index.html?reference             drawn by the straightforward exact path
//
// Any other parameter, or one given twice, is refused.
//
// A recording (a key script) opened with the button or dropped on the page is played at the
// pace. window.mazewalk tells how the run goes: run (its number), started, ended, status, the
// rate, and at the end the trace and the recording of the walk, both also offered for download.
//
// A recording played is watched as in the window, by its keys or the buttons under it: paused,
// stepped, slower or faster, sought back and on, scrubbed with the slider; each picture is the
// recording's own at its pass, while its run goes on unseen at its pace for the files offered at
// its end. Enter (or "take over") walks on from the pass shown with the page's keys.
'use strict';

const kWidth = 320;
const kHeight = 200;
const kPictureBytes = kWidth * kHeight * 4;
const kWindowPace = 35;
const kBadInput = 2;  // the exit status of a script refused before the run
const kPhases = ['start', 'walking', 'leaving', 'ended'];  // as mazewalk_phase() numbers them
const kTracePath = '/mazewalk.trace';
const kRecordingPath = '/mazewalk.keys';
const kOpenedPath = '/opened.keys';

const parameters = new URLSearchParams(location.search);
// What is wrong with the address's parameters, or null: the page takes script=URL (fetched),
// pace=N|max (the program's --pace, which checks it), from=N with script (the program checks
// that N is a pass of the recording) and reference (--reference), each once.
const addressFault = (() => {
  const seen = new Set();
  for (const [name, value] of parameters) {
    if (!['script', 'pace', 'from', 'reference'].includes(name)) {
      return `the address has an unknown parameter "${name}" (the page takes script, pace, ` +
        'from and reference)';
    }
    if (seen.has(name)) return `the address gives ${name} twice`;
    seen.add(name);
    if (name === 'reference' && value !== '') return 'reference takes no value';
    // The program's words end at a NUL, as a command line's do.
    if (['pace', 'from'].includes(name) && value.includes('\0')) {
      return `${name} holds a NUL character`;
    }
  }
  if (seen.has('from') && !seen.has('script')) {
    return 'from takes a pass of the recording that script names';
  }
  return null;
})();
const canvas = document.getElementById('screen');
const statusLine = document.getElementById('status');
const actions = document.getElementById('actions');
const bar = document.getElementById('bar');
const side = document.getElementById('side');
const touchControls = document.getElementById('touch');
const fileInput = document.getElementById('open');
const watchBar = document.getElementById('watch');
const timelineWords = document.getElementById('timeline');
const slider = document.getElementById('scrub');
const pauseButton = document.getElementById('pause');
const stopButton = document.getElementById('stop');

window.mazewalk = { run: 0, started: false, ended: false, status: null, phase: null, rate: null,
  trace: '', recording: '' };

// --- the picture ----------------------------------------------------------------------------

// As the window's sharp scaling: the 320 x 200 pixels enlarged by whole factors across and down
// (every pixel the same size), then one smooth step to the 4:3 size, which blends at most the
// one device pixel on each edge of a pixel. The canvas holds exactly the device pixels it
// covers, so the browser scales nothing itself.
const screenPixels = new ImageData(kWidth, kHeight);
const source = document.createElement('canvas');
source.width = kWidth;
source.height = kHeight;
const sourceContext = source.getContext('2d');
const enlarged = document.createElement('canvas');
const enlargedContext = enlarged.getContext('2d');
const context = canvas.getContext('2d', { alpha: false });

// A touch screen held sideways has the lines and buttons beside the picture, else under it.
function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const sideways = touchScreen && innerWidth > innerHeight;
  document.body.classList.toggle('sideways', sideways);
  const beside = sideways ? side.offsetWidth : 0;
  const below = sideways ? 0
    : bar.offsetHeight + (watchBar.hidden ? 0 : watchBar.offsetHeight) +
      (touchControls.hidden ? 0 : touchControls.offsetHeight);
  const cssWidth = Math.max(kWidth / ratio,
    Math.min(innerWidth - beside, (innerHeight - below) * 4 / 3));
  // Whole device pixels, a multiple of 4 across so that the 4:3 height is whole too.
  const width = Math.max(4, Math.floor((cssWidth * ratio) / 4) * 4);
  const height = (width * 3) / 4;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    enlarged.width = kWidth * Math.max(1, Math.floor(width / kWidth));
    enlarged.height = kHeight * Math.max(1, Math.floor(height / kHeight));
  }
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${height / ratio}px`;
  draw();
}

function draw() {
  sourceContext.putImageData(screenPixels, 0, 0);
  enlargedContext.imageSmoothingEnabled = false;
  enlargedContext.drawImage(source, 0, 0, enlarged.width, enlarged.height);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'low';  // bilinear: the one linear step
  context.drawImage(enlarged, 0, 0, canvas.width, canvas.height);
}

addEventListener('resize', layOut);
new ResizeObserver(layOut).observe(bar);
new ResizeObserver(layOut).observe(watchBar);

// --- what to do -----------------------------------------------------------------------------

// The touch controls show where the screen is touched; a touch anywhere shows them too.
let touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
function showTouchControls() {
  touchScreen = true;
  document.body.classList.add('touch');
  if (touchControls.hidden) {
    touchControls.hidden = false;
    layOut();
  }
}
addEventListener('touchstart', showTouchControls, { passive: true, once: true });

let shownText = '';
let shownTitle = '';
function say(text, title, buttons = []) {
  if (text !== shownText) statusLine.textContent = shownText = text;
  const fullTitle = title ? `mazewalk - ${title}` : 'mazewalk';
  if (fullTitle !== shownTitle) document.title = shownTitle = fullTitle;
  if (buttons !== null) actions.replaceChildren(...buttons);
}

let links = [];  // object URLs of the downloads offered, let go with them
function download(name, text, label) {
  const link = document.createElement('a');
  link.className = 'action';
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = name;
  link.textContent = label;
  links.push(link.href);
  return link;
}

function button(label, id, action) {
  const element = document.createElement('button');
  element.type = 'button';
  element.className = 'action';
  element.id = id;
  element.textContent = label;
  element.addEventListener('click', action);
  return element;
}

const openButton = () => button('Open a recording…', 'open-recording', () => fileInput.click());

// --- screenshots ----------------------------------------------------------------------------

// As the window's F12: the exact picture, an 8-bit indexed PNG whose pHYs gives the 320 x 200
// pixels their 4:3 shape, and beside it a true-colour copy enlarged to 1280 x 960 by the
// window's sharp scaling, for viewers that ignore the pixel aspect. The program lays out both
// (mazewalk_screenshot); the PNG files are written here, for the page has no libpng.
const kEnlargedWidth = 1280;
const kEnlargedHeight = 960;
const kPaletteBytes = 256 * 3;
const kAnnouncedMilliseconds = 2000;
let announcedUntil = 0;

const crcTable = Array.from({ length: 256 }, (_, byte) => {
  let crc = byte;
  for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  return crc >>> 0;
});

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A PNG chunk: its length, its type and data, and their CRC.
function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  chunk.set(new TextEncoder().encode(type), 4);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
  return chunk;
}

// A PNG of `height` rows of `rowBytes` each from `pixels`, unfiltered, with `chunks` (type,
// data) between the header and the pixels.
async function pngFile(width, height, colourType, rowBytes, pixels, chunks) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, colourType, 0, 0, 0], 8);  // 8 bits, no interlace
  const rows = new Uint8Array(height * (rowBytes + 1));
  for (let y = 0; y < height; ++y) {
    rows.set(pixels.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  }
  const compressed = await new Response(new Blob([rows]).stream()
    .pipeThrough(new CompressionStream('deflate'))).arrayBuffer();
  const signature = new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  return new Blob([signature, pngChunk('IHDR', header),
    ...chunks.map(([type, data]) => pngChunk(type, data)),
    pngChunk('IDAT', new Uint8Array(compressed)), pngChunk('IEND', new Uint8Array(0))],
  { type: 'image/png' });
}

function saveFile(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

async function screenshot() {
  const at = Module._mazewalk_screenshot();
  if (at === 0) return;
  // Copied at once: the program's memory may move while the files are made.
  const bytes = Module.HEAPU8.slice(at, at + kWidth * kHeight + kPaletteBytes +
    kEnlargedWidth * kEnlargedHeight * 3);
  const indices = bytes.subarray(0, kWidth * kHeight);
  const palette = bytes.subarray(kWidth * kHeight, kWidth * kHeight + kPaletteBytes);
  const enlarged = bytes.subarray(kWidth * kHeight + kPaletteBytes);
  // pHYs counts pixels per unit: 6 across and 5 down give 320/6 : 200/5 = 4 : 3.
  const aspect = new Uint8Array(9);
  new DataView(aspect.buffer).setUint32(0, 6);
  new DataView(aspect.buffer).setUint32(4, 5);
  const stem = stemFor(null);
  saveFile(`${stem}.png`, await pngFile(kWidth, kHeight, 3, kWidth, indices,
    [['PLTE', palette], ['pHYs', aspect]]));
  saveFile(`${stem}-${kEnlargedWidth}x${kEnlargedHeight}.png`,
    await pngFile(kEnlargedWidth, kEnlargedHeight, 2, kEnlargedWidth * 3, enlarged, []));
  // Said for two seconds, as the window's title says it.
  say(`Saved ${stem}.png and ${stem}-${kEnlargedWidth}x${kEnlargedHeight}.png.`,
    'screenshot saved', null);
  announcedUntil = performance.now() + kAnnouncedMilliseconds;
  canvas.focus();
}

const screenshotButton = () => button('Screenshot', 'screenshot',
  () => screenshot().catch((error) => say(`The screenshot could not be made: ${error.message}`,
    'screenshot not saved', null)));

// The pace measured over about a second, as the window's title shows it.
let paceSample = null;
let measuredPace = null;
function measurePace(now) {
  const passes = Module._mazewalk_passes();
  // A walk taken over makes the recording's passes at once: its pace is that of the others.
  if (passes <= current.unpacedPasses) return;
  if (paceSample === null) {
    paceSample = { at: now, passes };
  } else if (now - paceSample.at >= 1000) {
    measuredPace = ((passes - paceSample.passes) * 1000) / (now - paceSample.at);
    paceSample = { at: now, passes };
  }
}

// The pace for the title: measured over about a second, else the one asked for.
function paceText() {
  if (measuredPace !== null) return `${Math.round(measuredPace)} passes/s`;
  return current.pace === 'max' ? 'unpaced' : `${current.pace} passes/s`;
}

// The same in the status line's words: "at N passes/s", or "unpaced" for an unpaced run not yet
// measured.
function atPace(asked, measured) {
  if (measured !== null) return `at ${Math.round(measured)} passes/s`;
  return asked === 'max' ? 'unpaced' : `at ${asked} passes/s`;
}

function sayPhase(phase) {
  if (performance.now() < announcedUntil) return;
  const rate = window.mazewalk.rate;
  if (current.playing !== null) {
    if (phase === 'leaving' && rate !== null) {
      say(`${rate} passes per second: the recording has played.`, `${rate} passes/s`, null);
    } else {
      say(`Playing ${current.playing} ${atPace(current.pace, measuredPace)}. Escape stops it.`,
        `playing ${current.playing}`, null);
    }
    return;
  }
  if (phase === 'start') {
    say(touchScreen
      ? 'Touch an arrow or the picture to start: the arrows walk and turn, Esc ends the walk.'
      : 'Press a key to start: the arrows or W A S D walk and turn, Escape ends the walk, ' +
        'Alt+Enter toggles full screen. Or open a recording, or drop one here.',
    'press a key to start', null);
  } else if (phase === 'walking') {
    say(`Walking ${atPace(current.pace, measuredPace)}: the arrows` +
      `${touchScreen ? '' : ' or W A S D'} walk and turn, ` +
      `${touchScreen ? 'Esc' : 'Escape'} ends the walk.`, paceText(), null);
  } else if (phase === 'leaving') {
    say(`${rate ?? 'The'} passes per second. ${touchScreen ? 'Touch a button' : 'Press a key'} ` +
      'to leave.', 'press a key to leave', null);
  }
}

// --- the runs -------------------------------------------------------------------------------

// As the command line has it: "max" runs unpaced; the program refuses a pace out of its range.
function pace() {
  return parameters.get('pace') ?? String(kWindowPace);
}

// A walk taken over from a recording played unpaced is walked at the window's pace.
function walkPace() {
  return pace() === 'max' ? String(kWindowPace) : pace();
}

// The native program's options: the page's run is the same command line.
function commandLine(scriptPath, runPace) {
  const words = ['--pace', runPace, '--trace', kTracePath, '--record', kRecordingPath];
  if (scriptPath !== '') words.push('--headless', '--script', scriptPath);
  if (parameters.has('reference')) words.push('--reference');
  return words;
}

// `words` each as it is (a value holding a line feed or an option's name stays one word): their
// UTF-8 one after another, each ended by a NUL, as mazewalk_start() takes them.
function commandLineBytes(words) {
  const encoder = new TextEncoder();
  const bytes = [];
  for (const word of words) bytes.push(...encoder.encode(word), 0);
  return new Uint8Array(bytes);
}

// Starts the program with `words`, watched from pass `from` unless it is null. Its status: 0,
// or that of a run refused before it started.
function startProgram(words, from) {
  return Module.ccall('mazewalk_start', 'number', ['array', 'number', 'string'],
    [commandLineBytes(words), words.length, from]);
}

function readFile(path) {
  try {
    return Module.FS.readFile(path, { encoding: 'utf8' });
  } catch {
    return '';  // not written: the run was refused before it started
  }
}

// The run on the screen: `playing` names the recording it plays (null: the keyboard's walk),
// which the program reads at `path`; `stem` names the files offered for download.
let current = { playing: null, path: '', stem: 'mazewalk', pace: pace(), unpacedPasses: 0,
  running: false, stopped: false };
let stopping = false;  // the page has asked the run to end
let next = null;  // what starts the run that follows once the current one has ended

// Ends the run on the screen without waiting for it: the program is asked again at every frame
// until it has ended, for it may be just about to wait for a key when first asked.
function stop() {
  if (!current.running) return;
  stopping = true;
  current.stopped = true;
  releaseKeys();
  wake();
}

// The downloads' names: the recording's own (its last part, without its extension), or for the
// keyboard's walk the time it started, as the window names its screenshots.
function stemFor(name) {
  if (name !== null) {
    const stem = name.replace(/^.*[/\\]/, '').replace(/\.[^.]*$/, '');
    if (stem !== '') return stem;
  }
  const now = new Date();
  const two = (number) => String(number).padStart(2, '0');
  return `mazewalk-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
}

// The program's complaint naming the file as the walker knows it, not by the page's own path.
function complaint() {
  if (current.playing === null || current.path === '') return lastError;
  return lastError.replaceAll(current.path, current.playing);
}

// A walk that cannot start for what the page was given, before the program is asked.
function cannotStart(reason) {
  Object.assign(window.mazewalk, { run: window.mazewalk.run + 1, started: false, ended: true,
    status: kBadInput });
  say(`The walk could not start: ${reason}`, 'could not start', [openButton()]);
}

// Plays the recording at `path` (named `name`), watched from pass `from` unless that is null,
// or with `path` empty walks with the page's keys.
function begin(path, name, from = null) {
  launch({ playing: name, path, stem: stemFor(name), pace: pace(), unpacedPasses: 0 },
    () => startProgram(commandLine(path, pace()), from));
}

// Walks on from pass `pass` of the recording at `path` (named `name`) with the page's keys.
function takeOver(path, name, pass) {
  const words = commandLine('', walkPace());
  launch({ playing: null, path: '', stem: `${stemFor(name)}-from-${pass}`, pace: walkPace(),
    unpacedPasses: pass + 1 },
    () => Module.ccall('mazewalk_take_over', 'number', ['array', 'number', 'string', 'number'],
      [commandLineBytes(words), words.length, path, pass]));
}

// Starts the run `run` describes by `startIt`, which gives the program's status.
function launch(run, startIt) {
  if (addressFault !== null) {
    cannotStart(addressFault);
    return;
  }
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  lastError = '';
  paceSample = null;
  measuredPace = null;
  Object.assign(window.mazewalk, { run: window.mazewalk.run + 1, started: false, ended: false,
    status: null, phase: null, rate: null, trace: '', recording: '' });
  current = { ...run, running: false, stopped: false };
  shownTimeline = null;
  const refused = startIt();
  showWatchBar();
  if (refused !== 0) {
    finish(refused);
    return;
  }
  current.running = true;
  window.mazewalk.started = true;
  wake();
  actions.replaceChildren(screenshotButton(), openButton());
  sayPhase('start');
  canvas.focus();
}

function finish(status) {
  current.running = false;
  stopping = false;
  Object.assign(window.mazewalk, {
    ended: true,
    status,
    trace: readFile(kTracePath),
    recording: readFile(kRecordingPath),
  });
  if (next !== null) {
    const startNext = next;
    next = null;
    startNext();
    return;
  }
  showTimeline();
  const downloads = [];
  if (window.mazewalk.recording !== '') {
    downloads.push(download(`${current.stem}.keys`, window.mazewalk.recording, 'Download the recording'));
  }
  if (window.mazewalk.trace !== '') {
    downloads.push(download(`${current.stem}.trace`, window.mazewalk.trace, 'Download the trace'));
  }
  const again = button('Walk again', 'walk-again', () => begin('', null));
  const rate = window.mazewalk.rate;
  if (status === 0) {
    const what = current.playing === null ? 'The walk has ended'
      : `${current.playing} ${current.stopped ? 'was stopped' : 'has played'}`;
    say(rate !== null ? `${what}: ${rate} passes per second.` : `${what}.`,
      rate !== null ? `ended, ${rate} passes/s` : 'ended',
      [...downloads, screenshotButton(), again, openButton()]);
  } else if (!window.mazewalk.started) {
    say(`The walk could not start. ${complaint()}`, 'could not start', [again, openButton()]);
  } else {
    say(`The walk has ended with status ${status}. ${complaint()}`, `ended with status ${status}`,
      [...downloads, screenshotButton(), again, openButton()]);
  }
}

// The animation frames run only while something may change on the screen: while keys are held
// (the keyboard repeats them), a recording plays or the run is being stopped, and for a while
// after each key and each new picture; an idle check a few times a second sees the rest (the
// end of a run, the pace). A still picture costs next to nothing.
const kBusyMilliseconds = 1000;
const kIdleCheckMilliseconds = 250;
let frameAsked = false;
let busyUntil = 0;
const keysDown = new Set();  // codes pressed on the emulated keyboard, from keys or buttons

function askFrame() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(present);
}

function wake() {
  busyUntil = performance.now() + kBusyMilliseconds;
  askFrame();
}

// A paused watch asks for no frames: its run, going on unseen, is looked at without drawing.
setInterval(() => {
  if (!current.running) return;
  if (watchState() === kPaused) {
    lookAtTheRun(performance.now());
  } else {
    askFrame();
  }
}, kIdleCheckMilliseconds);

// The pace, the end and the phase of the run; whether it still runs.
function lookAtTheRun(now) {
  measurePace(now);
  const status = Module._mazewalk_finish();
  if (status >= 0) {
    finish(status);
    return false;
  }
  const phase = kPhases[Module._mazewalk_phase()] ?? null;
  window.mazewalk.phase = phase;
  sayPhase(phase);
  return true;
}

function present(now) {
  frameAsked = false;
  let watch = watchState();
  if (!current.running && watch === kNoWatch) return;
  if (current.running) {
    if (stopping) Module._mazewalk_stop();
    Module._mazewalk_repeat_keys();
  }
  if (watch === kPlaying) Module._mazewalk_watch_tick();
  // Drawn only when the picture or its colours changed (or the page's size, by layOut): a
  // still picture costs no copy and no drawing.
  const at = Module._mazewalk_new_picture();
  if (at !== 0) {
    // Copied: an image cannot take its pixels from memory shared with the worker.
    screenPixels.data.set(Module.HEAPU8.subarray(at, at + kPictureBytes));
    draw();
    if (watch === kNoWatch) busyUntil = now + kBusyMilliseconds;
  }
  watch = showTimeline();
  if (current.running && !lookAtTheRun(now)) {
    if (watch === kPlaying) askFrame();
    return;
  }
  const busy = watch === kNoWatch ? current.playing !== null || now < busyUntil
    : watch === kPlaying;
  if (stopping || busy || keysDown.size > 0) askFrame();
}

// Plays a recording given by the page's file picker or dropped on it, once the walk on the
// screen (if any) has ended. The program reads its bytes as they are, as it reads a file
// natively: decoded as text, a file in another encoding would read otherwise, and one larger
// than the longest text would read as nothing.
async function play(file) {
  Module.FS.writeFile(kOpenedPath, new Uint8Array(await file.arrayBuffer()), { canOwn: true });
  if (current.running) {
    next = () => begin(kOpenedPath, file.name);
    stop();
    say(`Stopping to play ${file.name}…`, null, null);
  } else {
    begin(kOpenedPath, file.name);
  }
}

fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) play(fileInput.files[0]).catch(reportFailure);
  fileInput.value = '';
});
addEventListener('dragover', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  document.body.classList.add('dropping');
});
addEventListener('dragleave', () => document.body.classList.remove('dropping'));
addEventListener('drop', (event) => {
  document.body.classList.remove('dropping');
  if ((event.dataTransfer?.files.length ?? 0) === 0) return;
  event.preventDefault();
  play(event.dataTransfer.files[0]).catch(reportFailure);
});

function reportFailure(error) {
  say(`The recording could not be read: ${error.message}`, 'could not read', [openButton()]);
}

async function start() {
  if (addressFault !== null) throw new Error(addressFault);
  const scriptUrl = parameters.get('script');
  if (scriptUrl === null) {
    begin('', null);
  } else {
    const response = await fetch(scriptUrl);
    if (!response.ok) throw new Error(`${scriptUrl}: ${response.status} ${response.statusText}`);
    // The program reads it as the other hosts do, from a file (here in the page's memory).
    Module.FS.writeFile('/script.keys', new Uint8Array(await response.arrayBuffer()),
      { canOwn: true });
    begin('/script.keys', scriptUrl, parameters.get('from'));
  }
}

// --- watching a recording -------------------------------------------------------------------

// As mazewalk_watch_state() has it.
const kNoWatch = -1;
const kPlaying = 0;
const kPaused = 1;

function watchState() {
  return window.mazewalk.started ? Module._mazewalk_watch_state() : kNoWatch;
}

// A recording is on the screen, to be watched: while it plays, and after its end until the
// next run.
function recordingShown() {
  return current.playing !== null && window.mazewalk.started && !stopping;
}

function showWatchBar() {
  const shown = current.playing !== null;
  document.body.classList.toggle('recording', shown);
  if (watchBar.hidden === shown) {
    watchBar.hidden = !shown;
    layOut();
  }
  showTimeline();
}

// The timeline's words and slider, beside the picture and never in it, when they changed; the
// watch's state.
let shownTimeline = null;
function showTimeline() {
  const state = watchState();
  const text = state === kNoWatch ? ''
    : Module.ccall('mazewalk_timeline', 'string', [], []).trimEnd();
  const pass = state === kNoWatch ? 0 : Module._mazewalk_shown_pass();
  const passes = state === kNoWatch ? 0 : Module._mazewalk_watch_passes();
  const now = `${state} ${pass} ${passes} ${current.running} ${text}`;
  if (now === shownTimeline) return state;
  shownTimeline = now;
  stopButton.hidden = !current.running;
  timelineWords.hidden = slider.hidden = state === kNoWatch;
  timelineWords.textContent = text;
  if (state !== kNoWatch) {
    slider.max = String(passes);
    slider.value = String(pass);
  }
  // Playing, it offers the pause; paused, the play.
  pauseButton.textContent = state === kPaused ? '\u25B6' : '||';
  return state;
}

// A control of the watch, which the first one starts at the pass shown.
function control(name) {
  if (!recordingShown()) return;
  Module.ccall('mazewalk_watch', 'number', ['string'], [name]);
  showTimeline();
  askFrame();
}

// The player walks on from the pass shown, once the recording's run has ended.
function takeOverHere() {
  if (!recordingShown()) return;
  const pass = Module._mazewalk_shown_pass();
  if (pass < 1) return;
  const { path, playing } = current;
  const startIt = () => takeOver(path, playing, pass);
  if (current.running) {
    next = startIt;
    stop();
    say(`Stopping to walk on from pass ${pass}…`, null, null);
  } else {
    startIt();
  }
}

// The window's keys for a watch, by KeyboardEvent.code.
const kWatchKeys = {
  Space: 'PauseOrResume', Period: 'StepForward', Comma: 'StepBack', Minus: 'Slower',
  NumpadSubtract: 'Slower', Equal: 'Faster', NumpadAdd: 'Faster', ArrowLeft: 'BackShort',
  ArrowRight: 'ForwardShort', ArrowDown: 'BackLong', PageDown: 'BackLong', ArrowUp: 'ForwardLong',
  PageUp: 'ForwardLong', Home: 'ToStart', End: 'ToEnd',
};
// Held, a step or a seek repeats at the keyboard's rate; the others do not.
const kRepeatedControls = new Set(['StepForward', 'StepBack', 'BackShort', 'ForwardShort',
  'BackLong', 'ForwardLong']);

// Whether `event` was a key of the watch's, which it then handled.
function watchKey(event) {
  if (!recordingShown() || event.altKey || event.ctrlKey || event.metaKey) return false;
  if (event.code === 'Enter' || event.code === 'NumpadEnter') {
    event.preventDefault();
    if (!event.repeat) takeOverHere();
    return true;
  }
  const name = kWatchKeys[event.code];
  if (name === undefined) return false;
  event.preventDefault();
  if (!event.repeat || kRepeatedControls.has(name)) control(name);
  return true;
}

// The buttons work by touch, pen and mouse alike, on the press.
for (const element of watchBar.querySelectorAll('[data-control]')) {
  element.setAttribute('aria-label', element.title);
  element.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    control(element.dataset.control);
  });
}
document.getElementById('take-over').addEventListener('pointerdown', (event) => {
  event.preventDefault();
  takeOverHere();
});
stopButton.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  if (running() && current.playing !== null) stop();
});
slider.addEventListener('input', () => {
  if (!recordingShown()) return;
  Module._mazewalk_watch_seek(Number(slider.value));
  showTimeline();
  askFrame();
});

// --- the keyboard ---------------------------------------------------------------------------

const pcKeysHeld = new Set();  // codes whose press went to the emulated keyboard
const pageKeysHeld = new Set();  // Alt+Enter: the page's own, its release too

function running() {
  return current.running && !stopping;
}

function keyCall(name, code) {
  wake();
  const sent = Module.ccall(name, 'number', ['string'], [code]) !== 0;
  if (sent && name === 'mazewalk_key_down') keysDown.add(code);
  if (name === 'mazewalk_key_up') keysDown.delete(code);
  return sent;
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
  if (event.target === slider && event.code.startsWith('Arrow')) return;  // the slider's own
  if (watchKey(event)) return;
  if (!running()) return;
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    event.preventDefault();
    pageKeysHeld.add(event.code);
    if (!event.repeat) toggleFullScreen();
    return;
  }
  // Escape stops a recording being played; its keys are the recording's.
  if (current.playing !== null && event.code === 'Escape' && !event.repeat) {
    event.preventDefault();
    stop();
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
  for (const release of touchReleases) release();
  if (!current.running) return;
  Module._mazewalk_release_keys();
  pcKeysHeld.clear();
  keysDown.clear();
  wake();
}
addEventListener('blur', releaseKeys);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseKeys();
});

// --- touch ----------------------------------------------------------------------------------

// Each on-screen button is its key, held while touched (several buttons at once); the picture
// is the space bar, to start and to leave. Escape stops a recording being played.
const touchReleases = [];
function holdWhileTouched(element, code, pointerTypes) {
  const pointers = new Set();
  const letGo = () => {
    pointers.clear();
    element.classList.remove('held');
  };
  touchReleases.push(letGo);
  element.addEventListener('pointerdown', (event) => {
    if (!pointerTypes.includes(event.pointerType)) return;
    event.preventDefault();
    // The picture touched pauses a recording and plays it again.
    if (code === 'Space' && recordingShown()) {
      control('PauseOrResume');
      return;
    }
    if (!running()) return;
    if (current.playing !== null && code === 'Escape') {
      stop();
      return;
    }
    element.setPointerCapture(event.pointerId);
    pointers.add(event.pointerId);
    if (pointers.size > 1) return;
    element.classList.add('held');
    keyCall('mazewalk_key_down', code);
  });
  const release = (event) => {
    if (!pointers.delete(event.pointerId) || pointers.size > 0) return;
    element.classList.remove('held');
    if (running()) keyCall('mazewalk_key_up', code);
  };
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    element.addEventListener(type, release);
  }
  element.addEventListener('contextmenu', (event) => event.preventDefault());
}
for (const element of touchControls.querySelectorAll('[data-code]')) {
  holdWhileTouched(element, element.dataset.code, ['touch', 'pen', 'mouse']);
}
canvas.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'touch') showTouchControls();
});
holdWhileTouched(canvas, 'Space', ['touch', 'pen']);

// --- loading --------------------------------------------------------------------------------

// The program's memory is shared with its worker, which browsers allow only to a page served
// with cross-origin isolation (scripts/web serves it so).
// The program's own last complaint ("mazewalk: ..." or "/SCRIPT:LINE: ..."), to show at the
// end; the runtime's notes go to the console only.
let lastError = '';

var Module = {
  print: (text) => {
    // The rate the program prints at the end of the walk: a number between blanks.
    const rate = /^\s*(\d+(?:\.\d+)?)\s*$/.exec(text);
    if (rate) window.mazewalk.rate = rate[1];
    console.log(text);
  },
  printErr: (text) => {
    if (text.startsWith('mazewalk: ')) lastError = text;
    console.error(text);
  },
  onRuntimeInitialized: () => {
    start().catch((error) => {
      cannotStart(error.message);
    });
  },
};

if (touchScreen) showTouchControls();
layOut();

// The program's memory is shared with its worker, which browsers allow only to a page served
// with cross-origin isolation (scripts/web serves it so).
if (self.crossOriginIsolated) {
  const program = document.createElement('script');
  program.src = 'mazewalk.js';
  program.onerror = () => say('mazewalk.js could not be loaded.', 'could not load');
  document.body.append(program);
} else {
  say('This page must be served with cross-origin isolation: start it with scripts/web.',
    'not isolated');
}
