// Starts downloading and compiling core.wasm before the page's own script has been read, so the
// two overlap; src/core/index.ts takes the promise. XMLHttpRequest, because the shell's scheme
// does not answer fetch.
window.marrowCoreWasm = new Promise(function (resolve, reject) {
  var xhr = new XMLHttpRequest();
  xhr.open('GET', './assets/core.wasm');
  xhr.responseType = 'arraybuffer';
  xhr.onload = function () {
    if (xhr.status === 200 && xhr.response) resolve(WebAssembly.compile(xhr.response));
    else reject(new Error('core.wasm could not be loaded (status ' + xhr.status + ')'));
  };
  xhr.onerror = function () {
    reject(new Error('core.wasm could not be loaded'));
  };
  xhr.send();
});
