// A socket.io server from npm for our own client to talk to. It prints {"port"} once
// listening; "restart" makes it close every connection and listen again on the same port
// after a pause, so the client's reconnection can be seen.
import { createServer } from "node:http";
import { Server } from "socket.io";

let port = 0;
let io;

function start() {
  const http = createServer();
  io = new Server(http, { pingInterval: 500, pingTimeout: 400 });
  io.use((socket, next) => {
    if (socket.handshake.query.gc !== "twd") return next(new Error("wrong game"));
    next();
  });
  io.on("connection", (socket) => {
    socket.emit("welcome", socket.handshake.headers.cookie ?? "", socket.handshake.auth ?? {});
    socket.on("echo", (...args) => socket.emit("echo-back", ...args));
    socket.on("ask", (a, b, ack) => ack(a + b));
    socket.on("restart", () => {
      io.close();
      setTimeout(start, 700);
    });
    socket.on("kick", () => socket.disconnect(true));
  });
  http.listen(port, "127.0.0.1", () => {
    if (port === 0) {
      port = http.address().port;
      console.log(JSON.stringify({ port }));
    }
  });
}

start();
