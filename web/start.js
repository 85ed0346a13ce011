// The page: runs the module, one run at a time -- its settings (/c) in the
// page, the saver (/s) over it, full screen where the browser lets it.
// What a run did is left in window.zembrast for whoever watches the page.
'use strict';

(function() {
  var canvas = document.getElementById('screen');
  var status = document.getElementById('status');
  var buttons = [document.getElementById('settings'), document.getElementById('saver')];
  var audio = null;
  // frames: those of the run that runs or ran last; started, firstFrame:
  // when it started and showed its first (performance.now()); frameTimes:
  // when it showed its last hundred.
  var page = window.zembrast = {running: false, runs: 0, lastStatus: null, lines: [], sounds: 0, kept: 0,
                                frames: 0, started: null, firstFrame: null, frameTimes: [],
                                audioState: function() { return audio ? audio.state : 'none'; }};

  function say(line) {
    page.lines.push(line);
    status.textContent = line;
  }

  function run(args, fullscreen) {
    if (page.running) return;
    page.running = true;
    page.frames = 0;
    page.started = performance.now();
    page.firstFrame = null;
    page.frameTimes = [];
    buttons.forEach(function(b) { b.disabled = true; });
    status.textContent = '';
    // Sound may start only in answer to the user's click: this is one.
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === 'suspended') audio.resume();
    if (fullscreen && document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(function() {
        // Not here (an embedded page, say): the saver covers the page only.
      });
    canvas.hidden = false;
    var ended = function(code) {
      if (!page.running) return;
      page.running = false;
      page.lastStatus = code;
      page.runs++;
      if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
      canvas.hidden = true;
      buttons.forEach(function(b) { b.disabled = false; });
      if (!status.textContent) status.textContent = code === 0 || code === 1 ? '' : 'The run ended with status ' + code + '.';
    };
    createZembrast({
      canvas: canvas,
      audio: audio,
      arguments: args,
      print: say,
      printErr: say,
      onExit: ended,
      onAbort: function(what) {
        say('The run failed: ' + what);
        ended(2);
      },
      onSound: function() { page.sounds++; },
      onFrame: function() {
        var now = performance.now();
        if (!page.frames++) page.firstFrame = now;
        page.frameTimes.push(now);
        if (page.frameTimes.length > 100) page.frameTimes.shift();
      },
      onKept: function() { page.kept++; },
      onKeepFailed: function(reason) { say('The settings are not kept in this browser: ' + reason); },
    }).catch(function(e) {
      say('The page could not start the module: ' + e);
      ended(2);
    });
  }

  buttons[0].addEventListener('click', function() { run(['/c'], false); });
  buttons[1].addEventListener('click', function() { run(['/s'], true); });
  // A link may open the page on either: index.html?start=settings or
  // ?start=saver (with no click, the saver covers the page only, silent).
  var start = new URLSearchParams(location.search).get('start');
  if (start === 'settings') run(['/c'], false);
  if (start === 'saver') run(['/s'], false);
})();
