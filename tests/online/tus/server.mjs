// A tus 1.0.0 server with a file store, for the upload tests: node server.mjs
// <folder>. Prints "PORT <n>" once it listens on 127.0.0.1 and runs until
// its standard input closes or it is killed.
import http from 'node:http';
import { Server } from '@tus/server';
import { FileStore } from '@tus/file-store';

const folder = process.argv[2];
const tus = new Server({
  path: '/storage/v1/upload/resumable/sign',
  datastore: new FileStore({ directory: folder }),
});
const server = http.createServer((req, res) => tus.handle(req, res));
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`PORT ${server.address().port}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
