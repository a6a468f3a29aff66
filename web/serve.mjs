// Serves the page on 127.0.0.1, with the two headers that give it cross-origin isolation: the
// program's memory is shared with the web worker it runs on, which browsers allow only then.
//
//   node web/serve.mjs PAGE_FOLDER [--port N] [--scripts FOLDER]
//
// --scripts serves a folder of key scripts under /scripts/, for index.html?script=scripts/NAME.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// The path of a request's target: "/PATH?QUERY" (the usual form) taken as it is, not resolved
// as an address, for "//NAME" would be a host; "http://HOST/PATH" by its address. Null for a
// target of neither form.
function targetPath(target) {
  if (target.startsWith('/')) return target.replace(/[?#][^]*$/, '');
  try {
    return new URL(target).pathname;
  } catch {
    return null;
  }
}

// The file under one of `mounts` (URL prefix -> folder) that `urlPath` names, or null; nothing
// outside the folders is reachable, and an empty name between two slashes names nothing.
function fileFor(mounts, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('//')) return null;
  const prefix = Object.keys(mounts)
    .sort((a, b) => b.length - a.length)
    .find((candidate) => decoded.startsWith(candidate));
  if (prefix === undefined) return null;
  const folder = path.resolve(mounts[prefix]);
  let file = path.resolve(folder, `.${path.posix.sep}${decoded.slice(prefix.length)}`);
  if (file !== folder && !file.startsWith(folder + path.sep)) return null;
  if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
  return fs.existsSync(file) && fs.statSync(file).isFile() ? file : null;
}

function answer(mounts, request, response) {
  const headers = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cache-Control': 'no-store',
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
    return;
  }
  const urlPath = targetPath(request.url);
  if (urlPath === null) {
    response.writeHead(400, { ...headers, 'Content-Type': 'text/plain' }).end('bad request\n');
    return;
  }
  const file = fileFor(mounts, urlPath);
  if (file === null) {
    response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  const type = kTypes[path.extname(file)] ?? 'text/plain; charset=utf-8';
  response.writeHead(200, { ...headers, 'Content-Type': type });
  if (request.method === 'HEAD') {
    response.end();
  } else {
    // A file gone since it was found ends the answer short; the server goes on.
    fs.createReadStream(file).on('error', () => response.destroy()).pipe(response);
  }
}

// Resolves to the server and its address once it listens; port 0 takes a free one.
export function serve(mounts, port = 0) {
  // No request ends the server: one whose answer fails (a file gone while it was looked at) is
  // answered 500.
  const server = http.createServer((request, response) => {
    try {
      answer(mounts, request, response);
    } catch {
      if (response.headersSent) response.destroy();
      else response.writeHead(500, { 'Content-Type': 'text/plain' }).end('server error\n');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

async function main(argv) {
  const [pageFolder, ...rest] = argv;
  const mounts = { '/': pageFolder };
  let port = 8035;
  for (let at = 0; at < rest.length; at += 2) {
    if (rest[at] === '--port') port = Number(rest[at + 1]);
    else if (rest[at] === '--scripts') mounts['/scripts/'] = rest[at + 1];
    else throw new Error(`unknown option ${rest[at]}`);
  }
  if (!pageFolder || !fs.existsSync(path.join(pageFolder, 'index.html'))) {
    throw new Error('usage: node web/serve.mjs PAGE_FOLDER [--port N] [--scripts FOLDER]');
  }
  const { url } = await serve(mounts, port);
  console.log(`mazewalk is served at ${url} (Ctrl-C ends)`);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(2);
  });
}
