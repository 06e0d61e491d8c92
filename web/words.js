// Every word the page has of its own, in English and Russian, in one table. `page` holds the
// page's words by name ({name} marks a value put in); `plotPage` the pieces the module makes a
// plot page's description of, with the colours it names. The program's words (the screens,
// the waits, the exit codes), which the module hands over in English, come from its message
// catalogue instead (catalogue.js).
'use strict';
const WORDS = {
  page: {
    title: { en: 'lsqlab — least squares, variant 27', ru: 'lsqlab — метод наименьших квадратов, вариант 27' },
    about: {
      en: 'Fits the model of variant 27 to eleven samples by least squares and shows its two reports and two plot pages, as on the PC. A key, a tap on the screen or Continue goes on; Stop or Ctrl-C ends the run.',
      ru: 'Подбирает модель варианта 27 по одиннадцати точкам методом наименьших квадратов и показывает два отчёта и две страницы графиков, как на PC. Клавиша, касание экрана или «Дальше» продолжают; «Стоп» или Ctrl-C завершают работу.',
    },
    aboutTitle: { en: 'About lsqlab', ru: 'О программе' },
    continue: { en: 'Continue', ru: 'Дальше' },
    stop: { en: 'Stop', ru: 'Стоп' },
    savePicture: { en: 'Save picture', ru: 'Сохранить рисунок' },
    savePictureTitle: { en: 'Saves plot page {page} as lsqlab-page{page}.png', ru: 'Сохраняет страницу графика {page} как lsqlab-page{page}.png' },
    saveReport: { en: 'Save report', ru: 'Сохранить отчёт' },
    saveReportHtml: { en: 'Save report (HTML)', ru: 'Сохранить отчёт (HTML)' },
    savePage: { en: 'Save page {page}', ru: 'Сохранить страницу {page}' },
    again: { en: 'Run again', ru: 'Запустить снова' },
    adapter: { en: 'Adapter', ru: 'Адаптер' },
    ega: { en: 'EGA (640×350, 16 colours)', ru: 'EGA (640×350, 16 цветов)' },
    hercules: { en: 'Hercules (720×348, monochrome)', ru: 'Hercules (720×348, монохромный)' },
    language: { en: 'Language', ru: 'Язык' },
    sorry: { en: 'Download sorry.inf', ru: 'Скачать sorry.inf' },
    screen: { en: 'Program screen: type or tap here to answer the key waits', ru: 'Экран программы: нажмите клавишу или коснитесь, чтобы ответить на ожидание' },
    plotPage: { en: 'Plot page', ru: 'График' },
    starting: { en: 'Starting…', ru: 'Запуск…' },
    running: { en: 'Running…', ru: 'Работает…' },
    waiting: { en: '{screen} — {what}', ru: '{screen} — {what}' },
    theProgram: { en: 'the program', ru: 'программа' },
    ended: { en: 'The run has ended.', ru: 'Работа завершена.' },
    exit: { en: 'The run ended: {words} (exit code {code}).', ru: 'Работа завершена: {words} (код выхода {code}).' },
    exitOther: { en: 'The run ended with exit code {code}.', ru: 'Работа завершена с кодом выхода {code}.' },
    stopped: { en: 'The run was stopped by Ctrl-C or Stop at a key wait (exit code 5).', ru: 'Работа остановлена по Ctrl-C или «Стоп» при ожидании клавиши (код выхода 5).' },
    shortage: { en: 'The run ended for a memory shortage; its report sorry.inf can be downloaded (exit code 5).', ru: 'Работа завершена из-за нехватки памяти; её отчёт sorry.inf можно скачать (код выхода 5).' },
    fitReport: {
      en: '{screen}: the coefficients C are {c0} and {c1}; the standard deviation is {deviation}.',
      ru: '{screen}: коэффициенты C равны {c0} и {c1}; среднеквадратичное отклонение {deviation}.',
    },
    tabulation: { en: '{screen}: G(x) and F(x) tabulated for x from {from} to {to}.', ru: '{screen}: G(x) и F(x) в таблице для x от {from} до {to}.' },
  },
  plotPage: {
    // In the order the module puts them; {name} marks a value, a colour when it is {color…}.
    pieces: [
      ['Plot page {page} of 2: ', 'График {page} из 2: '],
      ['no curve', 'кривых нет'],
      ['the interpolant G ({colorG}) and the model F ({colorF})', 'интерполянт G ({colorG}) и модель F ({colorF})'],
      ['the interpolant G ({colorG})', 'интерполянт G ({colorG})'],
      ['the fitted model F ({colorF})', 'подобранная модель F ({colorF})'],
      [' with the {count} samples ({colorRings} rings)', ', {count} исходных значений (кольца: {colorRings})'],
      ['; x from {x0} to {x1}, y from {y0} to {y1}', '; x от {x0} до {x1}, y от {y0} до {y1}'],
    ],
    colors: {
      black: 'чёрный', blue: 'синий', green: 'зелёный', cyan: 'бирюзовый', 'dark red': 'тёмно-красный',
      'dark magenta': 'тёмно-пурпурный', brown: 'коричневый', 'light grey': 'светло-серый', 'dark grey': 'тёмно-серый',
      'light blue': 'голубой', 'light green': 'светло-зелёный', 'light cyan': 'светло-бирюзовый', red: 'красный',
      magenta: 'пурпурный', yellow: 'жёлтый', white: 'белый', lit: 'светлый', dark: 'тёмный',
    },
  },
};
