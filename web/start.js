// The page: runs the module, one run at a time -- its settings (/c) in the
// page, the saver (/s) over it, full screen where the browser lets it.
// What a run did is left in window.zembrast for whoever watches the page.
'use strict';

(function() {
  var canvas = document.getElementById('screen');
  var typing = document.getElementById('typing');
  var stage = document.getElementById('stage');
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

  // The desktop's canvas at its own size where the page has room for it;
  // else as wide as there is room, at a whole number of the screen's own
  // pixels to each of its pixels where that loses little of its size, or
  // else its pixels kept square (image-rendering) as they are made bigger.
  function fit() {
    // As far as the page's right edge, less the margin of its text.
    var left = Math.max(0, stage.getBoundingClientRect().left);
    var margin = parseFloat(getComputedStyle(stage.parentNode).paddingLeft) || 0;
    var room = Math.max(1, document.documentElement.clientWidth - left - margin);
    var scale = Math.min(1, room / canvas.width);
    if (scale < 1) {
      var ratio = window.devicePixelRatio || 1, device = scale * ratio, whole = Math.floor(device);
      if (whole >= 1 && whole / device >= 0.75) scale = whole / ratio;
    }
    canvas.style.setProperty('--fit-width', canvas.width * scale + 'px');
    canvas.style.setProperty('--fit-height', canvas.height * scale + 'px');
  }
  window.addEventListener('resize', fit);

  function run(args, fullscreen, from) {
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
    typing.hidden = false;
    fit();
    var ended = function(code) {
      if (!page.running) return;
      page.running = false;
      page.lastStatus = code;
      page.runs++;
      if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
      canvas.hidden = true;
      typing.hidden = true;
      buttons.forEach(function(b) { b.disabled = false; });
      // The focus back on the page's control that started the run, not
      // lost on the page's body with the canvas.
      if (from && (!document.activeElement || document.activeElement === document.body)) from.focus();
      if (!status.textContent) status.textContent = code === 0 || code === 1 ? '' : 'The run ended with status ' + code + '.';
    };
    createZembrast({
      canvas: canvas,
      typing: typing,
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
        if (!page.frames++) {
          page.firstFrame = now;
          fit();  // of the size the run has given the canvas
        }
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

  buttons[0].addEventListener('click', function() { run(['/c'], false, buttons[0]); });
  buttons[1].addEventListener('click', function() { run(['/s'], true, buttons[1]); });
  // A link may open the page on either: index.html?start=settings or
  // ?start=saver (with no click, the saver covers the page only, silent).
  var start = new URLSearchParams(location.search).get('start');
  if (start === 'settings') run(['/c'], false, buttons[0]);
  if (start === 'saver') run(['/s'], false, buttons[1]);
})();
