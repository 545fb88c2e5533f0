// A "Копировать" button on every code block of an article. The page reads the same without it.
(function () {
  'use strict';
  function copy(text) {
    if (navigator.clipboard && window.isSecureContext) return navigator.clipboard.writeText(text);
    var area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    var done = document.execCommand('copy');
    document.body.removeChild(area);
    return done ? Promise.resolve() : Promise.reject(new Error('copy refused'));
  }
  document.querySelectorAll('.prose pre > code').forEach(function (code) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'code-copy';
    button.textContent = 'Копировать';
    button.addEventListener('click', function () {
      copy(code.textContent).then(function () {
        button.textContent = 'Скопировано';
      }, function () {
        button.textContent = 'Не удалось';
      });
      setTimeout(function () { button.textContent = 'Копировать'; }, 2000);
    });
    code.parentNode.classList.add('has-copy');
    code.parentNode.appendChild(button);
  });
})();
