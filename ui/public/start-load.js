// The reader of the desktop host's long answers, and the start-up load.
//
// A classic script that index.html runs before the interface's bundle: in the
// desktop window it asks for the whole database at once and inflates the
// answer while the bundle is still loading, so the text is ready, or nearly,
// when the storage takes it. The bundle's bridge reads every other long
// answer with the same function (straloAnswerText). In a plain browser it only
// defines that function.
(function () {
  'use strict';

  // Packed bytes handed to the inflater at a time.
  var SLICE = 16 * 1024;
  // Slices inflated between two turns of the event loop. The inflater
  // settles its reads as microtasks, so without a turn now and then a long
  // answer (the boreholes' lists, read after the first frame) would hold the
  // page for the whole of it.
  var SLICES_A_TURN = 8;

  /** Resolves in a task of its own, without the delay a timer may add. */
  function nextTurn() {
    return new Promise(function (resolve) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function () {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  }

  /**
   * Reads a long answer, which the host sends packed (gzip of ASCII JSON),
   * handing each piece of its text to `take` as it is inflated; fails with
   * the error text of a command that failed (status 500). The bytes are
   * inflated a slice at a time and each piece decoded as it comes: in the web
   * view, inflating the whole answer into one buffer and decoding that costs
   * several times as long, in copies and fresh memory.
   * @param {Response} response
   * @param {string} path
   * @param {(piece: string) => void} take
   * @returns {Promise<void>}
   */
  async function answerPieces(response, path, take) {
    if (response.status === 500) throw new Error(await response.text());
    if (!response.ok) throw new Error('the answer at ' + path + ' could not be read');
    var packed = new Uint8Array(await response.arrayBuffer());
    var inflater = new DecompressionStream('gzip');
    var writer = inflater.writable.getWriter();
    var fed = (async function () {
      for (var at = 0, n = 1; at < packed.length; at += SLICE, n++) {
        await writer.write(packed.subarray(at, at + SLICE));
        if (n % SLICES_A_TURN === 0) await nextTurn();
      }
      await writer.close();
    })();
    // A broken answer fails the reading below as well, which reports it.
    fed.catch(function () {});
    var decoder = new TextDecoder();
    var reader = inflater.readable.getReader();
    for (;;) {
      var next = await reader.read();
      if (next.done) break;
      take(decoder.decode(next.value, { stream: true }));
    }
    await fed;
    take(decoder.decode());
  }

  /**
   * The whole text of a long answer (see answerPieces).
   * @param {Response} response
   * @param {string} path
   * @returns {Promise<string>}
   */
  async function answerText(response, path) {
    var pieces = [];
    await answerPieces(response, path, function (piece) {
      pieces.push(piece);
    });
    return pieces.join('');
  }

  var page = globalThis;
  page.straloAnswerText = answerText;
  page.straloAnswerPieces = answerPieces;

  var webkit = page.webkit;
  if (webkit && webkit.messageHandlers && webkit.messageHandlers.stralo) {
    var path = '/.answer/start';
    page.straloStartLoad = fetch(path, { cache: 'no-store' }).then(function (response) {
      return answerText(response, path);
    });
    // A failure is reported once the storage takes the load, not before.
    page.straloStartLoad.catch(function () {});
  }
})();
