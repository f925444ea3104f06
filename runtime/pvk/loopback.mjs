// An HTTP server on 127.0.0.1 at a port the system picks, with a close that
// does not wait for clients to hang up. Both of the runtime's servers are
// made this way.

export function onLoopback(server) {
  return {
    // Resolves with the origin under which the server accepts connections,
    // "http://127.0.0.1:<port>".
    listen() {
      return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen({ host: "127.0.0.1", port: 0 }, () => {
          server.off("error", reject);
          resolve(`http://127.0.0.1:${server.address().port}`);
        });
      });
    },
    // Stops accepting and drops every open connection, idle keep-alive ones
    // and slow responses included.
    close() {
      return new Promise((resolve) => {
        if (!server.listening) {
          resolve();
          return;
        }
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}
