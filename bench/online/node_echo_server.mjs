// The same echo workload on the Node socket.io server, for a side-by-side figure.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../../tests/online-node/node_modules/x.js"));
const { Server } = require("socket.io");

const port = Number(process.argv[2] ?? 0);
const io = new Server({ pingInterval: 25000, pingTimeout: 20000, maxHttpBufferSize: 1e6 });
io.on("connection", (socket) => {
  socket.emit("auth", socket.handshake.auth);
  socket.on("message", (...args) => socket.emit("message-back", ...args));
});
io.listen(port);
const address = io.httpServer.address();
console.log(JSON.stringify({ event: "listening", mode: "node-socket.io", port: address.port }));
