// Under node the program reads the environment it was started with, as the
// native program does.
Module['preRun'] = [function() {
  for (var name in process.env) ENV[name] = process.env[name];
}];
