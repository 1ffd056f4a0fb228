// The echo-and-broadcast load of bench/online/socket_server.cpp on the Node socket.io
// server from npm (installed in tests/online-node by ./test): groups of G in join order,
// "message" back to the sender as "message-back" and to the rest of its group as "m".
//   node bench/online/node_socket_server.mjs [PORT] [G]
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../../tests/online-node/node_modules/x.js"));
const { Server } = require("socket.io");

const port = Number(process.argv[2] ?? 0);
const groupSize = Number(process.argv[3] ?? 4);
const io = new Server({ pingInterval: 25000, pingTimeout: 20000, maxHttpBufferSize: 1e6 });
let joined = 0;
io.on("connection", (socket) => {
  const room = `g${Math.floor(joined++ / groupSize)}`;
  socket.join(room);
  socket.on("message", (...args) => {
    socket.emit("message-back", ...args);
    socket.to(room).emit("m", ...args);
  });
});
io.listen(port);
console.log(JSON.stringify({ event: "listening", port: io.httpServer.address().port }));
