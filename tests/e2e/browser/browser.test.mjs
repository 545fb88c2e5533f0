// The administrator and a reader use the built server through Chromium. The cases run in
// order and share one database: each one continues from the state the previous one left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import {
  artifactsDir,
  createDatabase,
  freePort,
  launchChromium,
  missingDatabase,
  randomPassword,
  serverConfig,
  startServer,
} from './harness.mjs';

const tags = [
  { name: 'Браузеры', url: 'browsers' },
  { name: 'Тестирование', url: 'testing' },
];

const article = {
  title: 'Проверка в браузере: формы и страницы',
  url: 'browser-check',
  image: '/img/http.svg',
  previewText: 'Короткий анонс для карточки на главной.',
  text: '<p>Первый абзац статьи.</p>\n<h2>Раздел</h2>\n<p>Второй абзац с <code>кодом</code>.</p>',
  publishTime: '2025-03-07',
  publishDate: '7 марта 2025',
  metaKeywords: 'браузер, формы, тест',
  metaDescription: 'Статья, которую написал браузерный тест',
};

const emptyFormMessages = {
  title: 'Название обязательное поле',
  image: 'Картинка должен быть URI',
  url: 'URL обязательное поле',
  text: 'Текст обязательное поле',
  publish_time: 'Дата публикации обязательное поле',
  preview_text: '',
  meta_keywords: '',
  meta_description: '',
};

const here = path.dirname(fileURLToPath(import.meta.url));
const skip = missingDatabase();

describe('the blog in Chromium', { skip: skip || false }, () => {
  let db;
  let server;
  let browser;
  let admin;
  let reader;
  let adminPassword;

  // Every response and request failure of a page that is not its own document.
  const subresourceFailures = new Map();

  async function newPage(context) {
    const page = await context.newPage();
    page.setDefaultTimeout(30_000);
    const failures = [];
    page.on('response', async (r) => {
      if (!r.request().isNavigationRequest() && r.status() >= 400) failures.push(`${r.status()} ${r.url()}`);
      // The stylesheet is text well over a kilobyte: it must come compressed.
      if (new URL(r.url()).pathname === '/css/style.css' && r.status() === 200) {
        const encoding = (await r.allHeaders())['content-encoding'];
        if (!['br', 'gzip'].includes(encoding)) failures.push(`${r.url()} came with Content-Encoding ${encoding}`);
      }
    });
    // A request the browser itself cancels (the page navigated on before a favicon arrived)
    // is no fault of the server's.
    page.on('requestfailed', (r) => {
      const reason = r.failure()?.errorText;
      if (reason !== 'net::ERR_ABORTED') failures.push(`${reason} ${r.url()}`);
    });
    subresourceFailures.set(page, failures);
    return page;
  }

  async function visit(page, pathname, status = 200) {
    const failures = subresourceFailures.get(page);
    failures.length = 0;
    const response = await page.goto(server.url + pathname, { waitUntil: 'load' });
    assert.equal(response.status(), status, `GET ${pathname}`);
    const encoding = (await response.allHeaders())['content-encoding'];
    assert.ok(['br', 'gzip'].includes(encoding), `GET ${pathname} came with Content-Encoding ${encoding}`);
    assert.deepEqual(failures, [], `resources of ${pathname} that failed to load`);
    return response;
  }

  // Clicks a submit button and waits for the answer to the POST and the page the browser shows next.
  async function submit(page, button) {
    const target = new URL(page.url()).pathname;
    const [response] = await Promise.all([
      page.waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === target),
      page.waitForEvent('load'),
      page.getByRole('button', { name: button, exact: true }).click(),
    ]);
    return response;
  }

  const locale = 'ru-RU';
  const adminLogin = () => ({ username: 'admin', password: adminPassword });
  const pathOf = (page) => new URL(page.url()).pathname;
  const text = async (page, selector) => (await page.locator(selector).textContent()).trim();
  const tagId = (url) => db.query(`SELECT id FROM tag WHERE url = '${url}'`);
  const articleId = () => db.query(`SELECT id FROM article WHERE url = '${article.url}'`);
  const linkedTagUrls = () =>
    db.query(`SELECT t.url FROM article_tag l JOIN tag t ON t.id = l.tag_id JOIN article a ON a.id = l.article_id
              WHERE a.url = '${article.url}' ORDER BY t.url`).split('\n').filter(Boolean);

  before(async () => {
    fs.mkdirSync(artifactsDir, { recursive: true });
    db = createDatabase();
    adminPassword = randomPassword();
    const port = await freePort();
    server = await startServer({
      // One preview a page, so that a second article makes the main page paged.
      config: { ...serverConfig({ port, database: db.name, adminPassword }), SITE_URL: `http://127.0.0.1:${port}`, PAGE_SIZE: '1' },
      logPath: path.join(artifactsDir, 'server.log'),
    });
    browser = await launchChromium();
    admin = await browser.newContext({ locale, httpCredentials: adminLogin() });
    reader = await browser.newContext({ locale });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    db?.drop();
  });

  it('adds two tags through the tag form', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin/tag');
    assert.equal(await text(page, '.empty__title'), 'Тегов пока нет');
    for (const tag of tags) {
      await page.getByRole('link', { name: 'Добавить тег' }).click();
      await page.waitForURL('**/admin/tag/add');
      await page.fill('#tag', tag.name);
      await page.fill('#url', tag.url);
      assert.equal((await submit(page, 'Сохранить')).status(), 302);
      assert.equal(pathOf(page), '/admin/tag');
    }
    const rows = page.locator('tbody tr');
    assert.equal(await rows.count(), 2);
    for (const tag of tags) {
      const row = rows.filter({ hasText: tag.name });
      assert.equal(await row.locator('a.table__url').getAttribute('href'), `/tag/${tag.url}`);
    }
  });

  it('shows the messages of an empty article form and writes nothing', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin');
    await page.getByRole('link', { name: 'Добавить статью' }).click();
    await page.waitForURL('**/admin/article/add');
    assert.equal((await submit(page, 'Сохранить')).status(), 200);
    assert.equal(pathOf(page), '/admin/article/add');
    assert.equal(await text(page, 'h1'), 'Добавление статьи');
    for (const [field, message] of Object.entries(emptyFormMessages)) {
      assert.equal(await text(page, `#${field}-error`), message, `message under ${field}`);
      assert.equal(await page.getAttribute(`#${field}`, 'aria-invalid'), String(message !== ''), field);
    }
    assert.equal(await page.getByRole('button', { name: 'Применить' }).count(), 0);
    assert.equal(db.query('SELECT COUNT(*) FROM article'), '0');
  });

  it('adds an article with every field filled and one tag checked', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin/article/add');
    await page.fill('#title', article.title);
    await page.fill('#url', article.url);
    await page.fill('#preview_text', article.previewText);
    await page.fill('#text', article.text);
    await page.fill('#publish_time', article.publishTime);
    await page.check('#is_active');
    await page.fill('#image', article.image);
    await page.getByLabel(tags[0].name).check();
    await page.fill('#meta_keywords', article.metaKeywords);
    await page.fill('#meta_description', article.metaDescription);
    assert.equal((await submit(page, 'Сохранить')).status(), 302);
    assert.equal(pathOf(page), '/admin');

    const row = page.locator('tbody tr');
    assert.equal(await row.count(), 1);
    assert.equal(await text(page, 'tbody tr td:nth-child(2)'), article.title);
    assert.equal(await text(page, 'tbody tr .table__url'), `/article/${article.url}`);
    assert.equal(await text(page, 'tbody tr .table__date'), article.publishDate);
    assert.deepEqual(linkedTagUrls(), [tags[0].url]);
  });

  it('applies on the edit page and stays there, then saves and returns to the list', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin');
    await page.getByRole('link', { name: article.title, exact: true }).click();
    await page.waitForURL(`**/admin/article/edit/${articleId()}`);
    const editPath = pathOf(page);

    // Every stored field comes back into the form.
    assert.equal(await page.inputValue('#title'), article.title);
    assert.equal(await page.inputValue('#url'), article.url);
    assert.equal(await page.inputValue('#preview_text'), article.previewText);
    assert.equal(await page.inputValue('#text'), article.text);
    assert.equal(await page.inputValue('#publish_time'), article.publishTime);
    assert.equal(await page.isChecked('#is_active'), true);
    assert.equal(await page.inputValue('#image'), article.image);
    assert.equal(await page.getByLabel(tags[0].name).isChecked(), true);
    assert.equal(await page.getByLabel(tags[1].name).isChecked(), false);
    assert.equal(await page.inputValue('#meta_keywords'), article.metaKeywords);
    assert.equal(await page.inputValue('#meta_description'), article.metaDescription);

    const applied = `${article.previewText} Дополнено.`;
    await page.fill('#preview_text', applied);
    await page.getByLabel(tags[1].name).check();
    assert.equal((await submit(page, 'Применить')).status(), 200);
    assert.equal(pathOf(page), editPath);
    assert.equal(await text(page, 'h1'), 'Редактирование статьи');
    assert.equal(await page.inputValue('#preview_text'), applied);
    assert.equal(await page.getByLabel(tags[0].name).isChecked(), true);
    assert.equal(await page.getByLabel(tags[1].name).isChecked(), true);
    assert.deepEqual(await page.locator('.field__error').allTextContents(), Array(8).fill(''));
    assert.deepEqual(linkedTagUrls(), [tags[0].url, tags[1].url].sort());
    article.previewText = applied;

    assert.equal((await submit(page, 'Сохранить')).status(), 302);
    assert.equal(pathOf(page), '/admin');
    assert.equal(db.query(`SELECT preview_text FROM article WHERE url = '${article.url}'`), applied);
  });

  it('shows the article to a reader on the main page, its own page and the tag page', async () => {
    const page = await newPage(reader);
    assert.equal((await page.request.get(`${server.url}/admin`)).status(), 401);

    await visit(page, '/');
    assert.equal(await text(page, 'h1'), 'Список статей');
    const card = page.locator('.card');
    assert.equal(await card.count(), 1);
    assert.equal(await text(page, '.card .card__title'), article.title);
    assert.equal(await text(page, '.card .meta'), article.publishDate);
    assert.equal(await text(page, '.card .card__text'), article.previewText);

    await page.getByRole('link', { name: article.title }).click();
    await page.waitForURL(`**/article/${article.url}`);
    assert.match(await text(page, '#post-title'), new RegExp(`${article.title}$`));
    assert.equal(await text(page, '.post__header .meta'), `Опубликовано ${article.publishDate}`);
    // The text is the article's own markup, not escaped.
    assert.equal(await text(page, '.prose h2'), 'Раздел');
    assert.equal(await text(page, '.prose code'), 'кодом');
    assert.equal(await page.getAttribute('meta[name=description]', 'content'), article.metaDescription);
    assert.equal(await page.getAttribute('meta[name=keywords]', 'content'), article.metaKeywords);
    assert.ok(await page.$eval('.post__cover', (img) => img.complete && img.naturalWidth > 0), 'cover image');
    assert.deepEqual(await page.locator('.sidebar .tag').allTextContents(), tags.map((t) => t.name));

    const ownTags = page.getByRole('list', { name: 'Теги статьи' });
    assert.deepEqual(await ownTags.getByRole('link').allTextContents(), tags.map((t) => t.name));
    await ownTags.getByRole('link', { name: tags[0].name }).click();
    await page.waitForURL(`**/tag/${tags[0].url}`);
    assert.match(await text(page, 'h1'), new RegExp(`${tags[0].name}$`));
    assert.equal(await text(page, '.card .card__title'), article.title);
    assert.equal(await text(page, '.card .meta'), article.publishDate);
  });

  it('lays out the main page, the article and its form at phone and desktop widths', async () => {
    const shots = [
      { name: 'main', path: '/', credentials: false },
      { name: 'article', path: `/article/${article.url}`, credentials: false },
      { name: 'article-form', path: `/admin/article/edit/${articleId()}`, credentials: true },
    ];
    for (const width of [390, 1280]) {
      const viewport = { width, height: width < 600 ? 844 : 800 };
      const contexts = {
        false: await browser.newContext({ locale, viewport }),
        true: await browser.newContext({ locale, viewport, httpCredentials: adminLogin() }),
      };
      try {
        for (const shot of shots) {
          const page = await newPage(contexts[shot.credentials]);
          await visit(page, shot.path);
          const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          assert.ok(overflow <= 0, `${shot.path} at ${width} px scrolls sideways by ${overflow} px`);
          await page.screenshot({ path: path.join(artifactsDir, `${shot.name}-${width}.png`), fullPage: true });
        }
      } finally {
        await contexts.false.close();
        await contexts.true.close();
      }
    }
  });

  it('shows an edit on the public pages at once', async () => {
    const page = await newPage(admin);
    await visit(page, `/admin/article/edit/${articleId()}`);
    article.title = `${article.title} (исправлено)`;
    await page.fill('#title', article.title);
    await page.getByLabel(tags[0].name).uncheck();
    assert.equal((await submit(page, 'Сохранить')).status(), 302);
    assert.deepEqual(linkedTagUrls(), [tags[1].url]);

    // The reader saw these pages before the edit, so they were cached.
    const view = await newPage(reader);
    await visit(view, '/');
    assert.equal(await text(view, '.card .card__title'), article.title);
    await visit(view, `/article/${article.url}`);
    assert.match(await text(view, '#post-title'), /\(исправлено\)$/);
    assert.deepEqual(await view.locator('.sidebar .tag').allTextContents(), [tags[1].name]);
    await visit(view, `/tag/${tags[0].url}`);
    assert.equal(await view.locator('.card').count(), 0);
    assert.equal(await text(view, '.page-head__lead'), 'С этим тегом пока нет опубликованных статей.');
    await visit(view, `/tag/${tags[1].url}`);
    assert.equal(await text(view, '.card .card__title'), article.title);
  });

  it('pages the main page and offers the feed and the sitemap', async () => {
    const older = { url: 'older-one', title: 'Статья постарше' };
    db.query(`INSERT INTO article (url, title, publish_time, is_active, text, preview_text)
              VALUES ('${older.url}', '${older.title}', '2020-01-01 00:00:00', 1, '<p>Текст</p>', 'Анонс')`);
    const flush = async () => {
      const form = { tag: `flush-${Date.now()}`, url: `flush-${Date.now()}` };
      const authorization = `Basic ${Buffer.from(`admin:${adminPassword}`).toString('base64')}`;
      const reply = await (await newPage(admin)).request.post(`${server.url}/admin/tag/add`, {
        form,
        headers: { authorization },
        maxRedirects: 0,
      });
      assert.equal(reply.status(), 302);
    };
    await flush();

    const page = await newPage(reader);
    await visit(page, '/');
    assert.equal(await text(page, '.card .card__title'), article.title);
    await page.getByRole('link', { name: 'Старше →' }).click();
    await page.waitForURL('**/?page=2');
    assert.equal(await text(page, '.card .card__title'), older.title);
    assert.equal(await text(page, '.pager__where'), 'Страница 2 из 2');
    assert.equal(await page.getAttribute('link[rel=canonical]', 'href'), `${server.url}/?page=2`);
    await page.getByRole('link', { name: '← Новее' }).click();
    await page.waitForURL((url) => url.pathname === '/' && url.search === '');
    assert.equal(await text(page, '.card .card__title'), article.title);

    // The feed the page links, and the sitemap that robots.txt names.
    const feedHref = await page.getAttribute('link[rel=alternate][type="application/atom+xml"]', 'href');
    const feed = await page.request.get(new URL(feedHref, server.url).href);
    assert.equal(feed.status(), 200);
    assert.equal(feed.headers()['content-type'], 'application/atom+xml; charset=utf-8');
    const atom = await feed.text();
    assert.ok(atom.indexOf(`<title>${article.title}</title>`) < atom.indexOf(`<title>${older.title}</title>`), atom);
    assert.ok(atom.includes(`href="${server.url}/article/${article.url}"`), atom);
    const robots = await (await page.request.get(`${server.url}/robots.txt`)).text();
    assert.match(robots, new RegExp(`^Sitemap: ${server.url}/sitemap.xml$`, 'm'));
    const sitemap = await (await page.request.get(`${server.url}/sitemap.xml`)).text();
    for (const slug of [article.url, older.url]) {
      assert.ok(sitemap.includes(`<loc>${server.url}/article/${slug}</loc>`), sitemap);
    }

    db.query(`DELETE FROM article WHERE url = '${older.url}'`);
    await flush();
  });

  it('deletes the article after the confirmation', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin');
    await page.getByRole('link', { name: `Удалить «${article.title}»` }).click();
    await page.waitForURL(`**/admin/article/delete/${articleId()}`);
    assert.equal(await text(page, '.confirm strong'), article.title);
    assert.equal((await submit(page, 'Удалить статью')).status(), 302);
    assert.equal(pathOf(page), '/admin');
    assert.equal(await text(page, '.empty__title'), 'Статей пока нет');
    assert.equal(db.query('SELECT COUNT(*) FROM article'), '0');
    assert.equal(db.query('SELECT COUNT(*) FROM article_tag'), '0');

    const view = await newPage(reader);
    await visit(view, '/');
    assert.equal(await view.locator('.card').count(), 0);
    await visit(view, `/article/${article.url}`, 404);
    assert.equal(await text(view, '.error-page__code'), '404');
  });

  it('writes a Markdown article with highlighted code and an uploaded picture, previewed first', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin/media');
    await page.setInputFiles('#files', path.join(here, 'fixtures', 'diagram.png'));
    assert.equal((await submit(page, 'Загрузить')).status(), 200);
    assert.match(await text(page, '.media-outcomes li'), /«diagram\.png»: загружен/);
    const picture = await page.inputValue('.media-card input[id$="-address"]');
    assert.match(picture, /^\/media\/\d+-diagram\.png$/);
    assert.ok(await page.$eval('.media-card__thumb', (img) => img.complete && img.naturalWidth === 480), 'thumbnail');

    const markdown = {
      title: 'Составной индекс на практике',
      url: 'markdown-check',
      text: [
        '## Запрос',
        '',
        'Индекс по **двум** колонкам помогает такому запросу:',
        '',
        '```sql',
        'SELECT id, title FROM article',
        "WHERE is_active = 1 AND publish_time > '2024-01-01' -- свежие",
        'ORDER BY publish_time DESC;',
        '```',
        '',
        `![Схема индекса](${picture})`,
        '',
        '| колонка | тип |',
        '|---|---|',
        '| is_active | BOOLEAN |',
      ].join('\n'),
    };
    await visit(page, '/admin/article/add');
    await page.fill('#title', markdown.title);
    await page.fill('#url', markdown.url);
    await page.getByLabel('Markdown').check();
    await page.fill('#text', markdown.text);
    await page.fill('#publish_time', '2025-04-01');
    await page.check('#is_active');
    await page.fill('#image', picture);
    assert.equal(await page.locator(`#media-library option[value="${picture}"]`).count(), 1);

    const [preview] = await Promise.all([
      admin.waitForEvent('page'),
      page.getByRole('button', { name: 'Предпросмотр', exact: true }).click(),
    ]);
    await preview.waitForLoadState('load');
    assert.match(await text(preview, '.draft-banner'), /^Черновик/);
    assert.equal(await text(preview, '.prose pre code .hl-keyword >> nth=0'), 'SELECT');
    assert.equal(db.query(`SELECT COUNT(*) FROM article WHERE url = '${markdown.url}'`), '0');
    await preview.close();

    assert.equal((await submit(page, 'Сохранить')).status(), 302);
    assert.equal(db.query(`SELECT markdown IS NOT NULL FROM article WHERE url = '${markdown.url}'`), '1');

    const view = await newPage(reader);
    await visit(view, `/article/${markdown.url}`);
    assert.equal(await view.locator('.draft-banner').count(), 0);
    assert.equal(await text(view, '.prose pre code .hl-keyword >> nth=0'), 'SELECT');
    assert.equal(await text(view, '.prose pre code .hl-comment >> nth=0'), '-- свежие');
    assert.equal(await text(view, '.prose td >> nth=0'), 'is_active');
    assert.equal(await text(view, '.prose pre .code-copy'), 'Копировать');
    // Pictures in the text load only once they come near the screen.
    await view.locator('.prose img').scrollIntoViewIfNeeded();
    await view.waitForFunction(() => document.querySelector('.prose img').complete);
    // The original, or one of its copies once they are made (whose width the sizes scale).
    assert.ok(await view.$eval('.prose img', (img) => img.naturalWidth > 0 && /\/media\/\d+-diagram\./.test(img.currentSrc)), 'picture');

    for (const colorScheme of ['light', 'dark']) {
      for (const width of [390, 1280]) {
        const context = await browser.newContext({ locale, colorScheme, viewport: { width, height: width < 600 ? 844 : 800 } });
        try {
          const shot = await newPage(context);
          await visit(shot, `/article/${markdown.url}`);
          const overflow = await shot.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          assert.ok(overflow <= 0, `the Markdown article at ${width} px scrolls sideways by ${overflow} px`);
          await shot.screenshot({ path: path.join(artifactsDir, `markdown-article-${width}-${colorScheme}.png`), fullPage: true });
        } finally {
          await context.close();
        }
      }
    }
  });

  it('says so when the chosen pictures pass the form limit, and sends none of them', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin/media');
    const stored = db.query('SELECT COUNT(*) FROM media');
    const posts = [];
    page.on('request', (r) => {
      if (r.method() === 'POST') posts.push(r.url());
    });
    const big = (name) => ({ name, mimeType: 'image/jpeg', buffer: Buffer.alloc(3 << 20, 1) });
    await page.setInputFiles('#files', [big('first.jpg'), big('second.jpg')]);
    await page.getByRole('button', { name: 'Загрузить', exact: true }).click();
    assert.match(await text(page, '#files-error'), /^Выбранные файлы вместе занимают 6,0 МБ, а форма принимает не больше 4,0 МБ/);
    assert.deepEqual(posts, []);
    assert.equal(db.query('SELECT COUNT(*) FROM media'), stored);
  });

  it('keeps the text still while the three pictures of an article load on a phone', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin/media');
    await page.setInputFiles('#files', path.join(here, 'fixtures', 'diagram.png'));
    assert.equal((await submit(page, 'Загрузить')).status(), 200);
    const picture = await page.inputValue('.media-card input[id$="-address"]');
    const id = picture.match(/^\/media\/(\d+)-/)[1];
    const stage = () => db.query(`SELECT stage FROM media WHERE id = ${id}`);
    for (let i = 0; i < 300 && stage() !== '2'; i++) await new Promise((done) => setTimeout(done, 100));
    assert.equal(stage(), '2', 'the copies of the picture were made');

    // The first picture is on the first screen; the pictures arrive well after the text, as
    // on a slow phone network, so that any room not kept for them moves the text.
    const paragraph = `<p>${'Абзац текста между картинками, достаточно длинный, чтобы занять экран. '.repeat(12)}</p>`;
    const figure = `<p><img src="${picture}" alt="Схема"></p>`;
    db.query(`INSERT INTO article (url, title, publish_time, is_active, text, preview_text)
              VALUES ('three-pictures', 'Три картинки', '2025-05-01 10:00:00', 1,
                      '${[figure, paragraph, figure, paragraph, figure, paragraph].join('')}', 'Анонс')`);
    const context = await browser.newContext({ locale, viewport: { width: 390, height: 844 } });
    try {
      await context.route('**/media/**', async (route) => {
        await new Promise((done) => setTimeout(done, 600));
        await route.continue();
      });
      const view = await newPage(context);
      await view.goto(`${server.url}/article/three-pictures`, { waitUntil: 'domcontentloaded' });
      await view.waitForFunction(() => [...document.styleSheets].some((sheet) => sheet.cssRules.length > 0));
      assert.equal(await view.locator('.prose picture').count(), 3);
      // Where each paragraph of text sits on the page, before the pictures and after them.
      const textPlaces = () =>
        view.evaluate(() =>
          [...document.querySelectorAll('.prose > p')]
            .filter((p) => !p.querySelector('img'))
            .map((p) => p.getBoundingClientRect().top + window.scrollY),
        );
      const before = await textPlaces();
      assert.ok(await view.evaluate(() => !document.querySelector('.prose img').complete), 'the first picture is still on its way');
      for (let step = 0; step < 40; step++) {
        const atBottom = await view.evaluate(() => {
          window.scrollBy(0, 300);
          return window.innerHeight + window.scrollY >= document.body.scrollHeight - 1;
        });
        await view.waitForTimeout(100);
        if (atBottom) break;
      }
      await view.waitForFunction(() => [...document.querySelectorAll('.prose img')].every((img) => img.complete && img.naturalWidth > 0));
      assert.deepEqual(await textPlaces(), before, 'the text moved while the pictures loaded');
    } finally {
      await context.close();
    }
  });

  it('draws live charts on the metrics page from its own server only', async () => {
    const page = await newPage(admin);
    const foreign = [];
    page.on('request', (r) => {
      if (!r.url().startsWith(`${server.url}/`)) foreign.push(r.url());
    });
    await visit(page, '/admin/metrics');
    const canvases = page.locator('canvas');
    assert.equal(await canvases.count(), 4);
    await page.waitForFunction(() => document.getElementById('rt-now')?.textContent !== '');

    const drawing = () =>
      page.$$eval('canvas', (all) =>
        all.map((c) => {
          const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let painted = 0;
          for (let i = 3; i < pixels.length; i += 4) painted += pixels[i] > 0 ? 1 : 0;
          return { painted, image: c.toDataURL() };
        }),
      );
    const first = await drawing();
    assert.ok(first.every((c) => c.painted > 0), 'every chart has something drawn');
    await sleep(6_000);
    const later = await drawing();
    assert.ok(
      later.some((c, i) => c.image !== first[i].image),
      'the charts change as new samples arrive',
    );
    assert.equal(await text(page, '#status'), '');
    assert.deepEqual(foreign, []);
  });
  it('imports a WordPress export from the admin page, following it with a progress bar', async () => {
    const page = await newPage(admin);
    await visit(page, '/admin/import');
    assert.equal(await text(page, 'h1'), 'Импорт и экспорт');
    assert.equal(await page.locator('#import-progress').isVisible(), false);
    await page.setInputFiles('#import-export', path.join(here, '..', 'import', 'fixtures', 'wordpress.xml'));
    await page.getByRole('button', { name: 'Импортировать' }).click();
    await page.waitForFunction(() => /статей: \d+/.test(document.getElementById('import-report').textContent));
    assert.match(await text(page, '#import-report'), /^статей: 6\n/);
    assert.match(await text(page, '#import-report'), /«privet-mir» записан латиницей/);
    assert.equal(await page.locator('#import-progress').isVisible(), true);
    assert.equal(await page.$eval('#import-bar', (bar) => bar.value === bar.max), true);
    assert.equal(db.query("SELECT COUNT(*) FROM article WHERE url = 'privet-mir'"), '1');
  });

  describe('the draft the article form keeps in the browser', () => {
    let writer;
    const draft = {
      title: 'Черновик, который нельзя потерять',
      url: 'kept-draft',
      text: '<p>Первый абзац черновика.</p>\n<p>Второй абзац.</p>',
      publishTime: '2025-06-01',
      image: '/img/http.svg',
    };
    const restoreOffer = (page) => page.locator('.draft-restore');
    const keptDrafts = (page) => page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('blog-draft:')));
    const openForm = async () => {
      const page = await newPage(writer);
      await visit(page, '/admin/article/add');
      return page;
    };

    // A browser of its own, so that nothing the earlier cases typed is kept in it.
    before(async () => {
      writer = await browser.newContext({ locale, httpCredentials: adminLogin() });
    });
    after(async () => {
      await writer?.close();
    });

    it('offers what was typed back after the tab closed unsaved, and restores it', async () => {
      const typing = await openForm();
      assert.equal(await restoreOffer(typing).count(), 0);
      await typing.fill('#title', draft.title);
      await typing.fill('#text', draft.text);
      await typing.close();

      const page = await openForm();
      await restoreOffer(page).waitFor();
      assert.equal(await restoreOffer(page).getAttribute('role'), 'status');
      assert.equal(await page.inputValue('#title'), '');
      await page.getByRole('button', { name: 'Восстановить черновик' }).click();
      assert.equal(await restoreOffer(page).count(), 0);
      assert.equal(await page.inputValue('#title'), draft.title);
      assert.equal(await page.inputValue('#text'), draft.text);
      await page.close();
    });

    it('keeps the draft through a save that fails and forgets it once a save succeeds', async () => {
      const page = await openForm();
      await page.getByRole('button', { name: 'Восстановить черновик' }).click();
      // The URL of an article that exists already: the form comes back with its message.
      await page.fill('#url', 'markdown-check');
      await page.fill('#publish_time', draft.publishTime);
      await page.fill('#image', draft.image);
      assert.equal((await submit(page, 'Сохранить')).status(), 200);
      assert.equal(await text(page, '#url-error'), 'Статья с данным URL уже существует');
      assert.equal(await restoreOffer(page).count(), 0, 'the form shows the draft itself');
      await page.close();

      const again = await openForm();
      await again.getByRole('button', { name: 'Восстановить черновик' }).click();
      assert.equal(await again.inputValue('#title'), draft.title);
      assert.equal(await again.inputValue('#url'), 'markdown-check');
      assert.equal(await again.inputValue('#text'), draft.text);
      await again.fill('#url', draft.url);
      assert.equal((await submit(again, 'Сохранить')).status(), 302);
      assert.equal(pathOf(again), '/admin');
      assert.equal(db.query(`SELECT title FROM article WHERE url = '${draft.url}'`), draft.title);
      await again.close();

      const fresh = await openForm();
      assert.equal(await restoreOffer(fresh).count(), 0);
      assert.deepEqual(await keptDrafts(fresh), []);
      assert.equal(await fresh.inputValue('#title'), '');
      await fresh.close();
    });

    it('previews the unsaved text on Ctrl+Enter, each time with what the text says now', async () => {
      const page = await openForm();
      await page.fill('#title', draft.title);
      for (const paragraph of ['Первая правка до сохранения.', 'Вторая правка поверх первой.']) {
        const edited = `${draft.text}\n<p>${paragraph}</p>`;
        await page.fill('#text', edited);
        const [preview] = await Promise.all([writer.waitForEvent('page'), page.press('#text', 'Control+Enter')]);
        await preview.waitForLoadState('load');
        assert.match(await text(preview, '.draft-banner'), /^Черновик/);
        assert.equal(await text(preview, '.prose p:last-of-type'), paragraph);
        await preview.close();
        assert.equal(await page.inputValue('#text'), edited, 'Ctrl+Enter leaves the text as it was');
        assert.equal(pathOf(page), '/admin/article/add');
      }
      assert.equal(db.query("SELECT COUNT(*) FROM article WHERE text LIKE '%правка%'"), '0', 'a preview saves nothing');
    });
  });
});
